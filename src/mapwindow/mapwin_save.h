// Saving a map window's wad and the question asked when a modified map is closed, as
// decisions without a window: what a Save or Save As asks for before the wad is written
// (document/wadsavejob writes it, building nodes on a thread of its own), what the
// person is told once it has been, and how the answer to the close question is reached.
//
//   std::optional<WADSAVEREQUEST> request = PlanMapWindowSave(wads, window, false);
//   if (!request) return;                              // Save As cancelled
//   auto job = WadSaveJob::Begin(wads, *request);      // the windows write back
//   ... poll job->Ready(), show job->Progress() ...
//   const bool saved = ReportMapWindowSave(wads, job->Finish(), *request);
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "document/wadsavejob.h"
#include "mapwindow/mapwin.h"

namespace tessaly {

struct OPENWADS;

// The save the window's Save (saveAs false) or Save As asks for. A wad that was never
// saved takes Save As. Save As asks for the file (filter 136, default extension "wad",
// starting at the wad's own file unless it is new); nothing when that is cancelled. With
// the wad options' "nodebuild" 2 and a node builder set up (or chosen now), nodes are
// built: for Save this map's, and for both every map that a window writes back.
std::optional<WADSAVEREQUEST> PlanMapWindowSave(OPENWADS& wads, const MAPWINDATA& window, bool saveAs);

// Tells the person how the save went and finishes what follows a good one; true when the
// wad was saved. Refusals and failures: 464 (a file open as another wad), 483 (a save of
// the wad already under way), 43 with the reason (472) for the rest; after a write-back
// that failed its window has said so already. Saved: the builder's failure (its own
// message: exit status, time limit, cancelled) or an unusable result (473) is told; Save
// As makes the file the most recent one; the wad options are written beside the file
// (143 when they cannot be).
bool ReportMapWindowSave(OPENWADS& wads, const WADSAVEOUTCOME& outcome, const WADSAVEREQUEST& request);

enum class CloseAnswer { Close, Stay };
// A window closes: when its map or header has unsaved changes, the question is the
// title followed by message 70 (Yes/No/Cancel, warning). Cancel stays; No closes; Yes
// saves through `save` and closes only when that says the save succeeded.
CloseAnswer AskAboutMapChanges(const MAPWINDATA& window, std::u16string_view title,
                               const std::function<bool()>& save);

// The status-bar text of a save in progress: "Building nodes: map k of n (NAME)", or
// message 484 before the builder has begun.
std::u16string SaveProgressText(const NODEJOBPROGRESS& progress);

}  // namespace tessaly
