// The main toolbar as a table: its buttons and separators in order, the icon each button
// shows, and the groups (the edit modes and the tools each press exactly one button, the
// three snapping buttons toggle). Also the record a map window gives the toolbar of its state.
// Plain data; the toolbar widget is built from it and set from the record.
#pragma once

#include <string_view>
#include <vector>

namespace tessaly {

enum class ToolbarGroup {
  None,   // a plain button
  Mode,   // one of the edit modes: at most one pressed
  Tool,   // one of the tools: at most one pressed
  Toggle  // a snapping switch
};

struct TOOLBARITEM {
  int command = 0;           // 0 for a separator
  std::u16string_view icon;  // the icon's resource name (":/frame/toolbar/<icon>.svg")
  ToolbarGroup group = ToolbarGroup::None;
  bool separator() const { return command == 0; }
};

// The 35 buttons and 11 separators, left to right.
const std::vector<TOOLBARITEM>& ToolbarItems();

// What the toolbar shows for a map window. Commands not listed in `enabled` are grayed.
struct TOOLBARSTATE {
  int modeCommand = 0;  // the pressed mode button; 0 none
  int toolCommand = 0;  // the pressed tool button; 0 none (a paste, turning things)
  bool snapToGrid = false, snapToVertices = false, snapToLines = false;
  std::vector<int> enabled;

  bool isEnabled(int command) const;
  bool isPressed(int command) const;  // mode, tool or snapping button pressed
};

// Without a map window only New and Open can be used.
TOOLBARSTATE NoMapToolbarState();
// What every map window enables whatever its state: New and Open, Save, Find, Find and
// Replace, the five modes, Pointer, Pan, Test Map, the three snapping buttons and Centre
// View. The window adds the rest by its state.
TOOLBARSTATE MapWindowToolbarState();

}  // namespace tessaly
