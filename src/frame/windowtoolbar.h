// What the toolbar shows for a map window: its record's mode, operation, snapping switches,
// selection and undo state turned into a TOOLBARSTATE. Plain code over the record; the map
// window's widget hands the result to the frame.
#pragma once

#include "frame/toolbarstate.h"
#include "mapwindow/mapwin.h"

namespace tessaly {

// The current mode's button is pressed (in move mode the mode it returns to); one tool:
// Pointer with no operation, a drag, a press or a rubber band; Pan while panning or in move
// mode; the insert button of an insertion or a drawing; none while pasting or turning things.
// The snapping buttons follow the snap flags. Enabled beyond what every map window enables:
// Cut and Copy with no operation and a selection, Paste with a prefab on the clipboard, Undo
// in an operation or with an undo stack, Redo with a redo stack, Properties with no operation
// and lines, sectors or things selected, Insert Lines and Rectangle in lines, sectors or
// any-object mode, Insert Vertex in vertices or any-object mode, Insert Thing in things or
// any-object mode, the four transforms with a selection, Flip and Split Linedefs with lines
// selected, Join and Merge Sectors with two or more sectors.
TOOLBARSTATE ToolbarStateOfWindow(const MAPWINDATA& window, bool prefabOnClipboard);

}  // namespace tessaly
