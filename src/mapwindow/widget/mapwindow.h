// A map window: the MDI sub-window that edits one map. It holds the map window's record
// (mapwindow/, no Qt) and its GL plan view (MapViewWidget), turns the view's Qt events
// into the record's event records, fills the record's hooks (repaint, cursor, mouse
// capture, status-bar parts, beep, context menu and the dialogues the environment
// provides), drives the record with one 10 ms timer, and answers the frame through
// MapWindowView. Made by the factory of mapwindowfactory.h.
//
// Design notes.
// - The record is made when the window is (CreateMapWindow) and goes when the window
//   does (DestroyMapWindow), after the view: the view's GL objects are freed in its own
//   destructor with its context current, while the sub-window still exists.
// - Closing: when the map or its header has unsaved changes the window asks (title and
//   message 70); Yes saves and waits for the save (a modal progress dialogue while nodes
//   are built) and closes only when the wad was saved; then the frame's
//   ConfirmCloseOfWadWindow asks about a wad changed outside its maps. Only then does the
//   base class close the inner view (which it does before itself), so a window that
//   stays open keeps its view.
// - A view whose context cannot draw fails only this window: message 137, and the
//   window closes (asking first if its map has changes); no other window is touched.
// - Status-bar parts are written only while this window is the frame's current one;
//   becoming current writes all ten.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "frame/mapwindowview.h"
#include "mapwindow/mapwin.h"
#include "mapwindow/mapwin_events.h"
#include "mapwindow/widget/mapwindowfactory.h"

namespace tessaly {

class MapViewWidget;

class MapWindow : public QMdiSubWindow, public MapWindowView {
  Q_OBJECT
 public:
  // Takes the request's map and its references on the wad and the IWAD.
  MapWindow(std::shared_ptr<MapWindowShared> shared, MAPWINDOWREQUEST& request);
  ~MapWindow() override;

  // MapWindowView.
  int32_t mapWadId() const override;
  std::u16string mapLumpName() const override;
  void changeMapConfig(CONFIG* gameConfig) override;
  bool writeMapBack() override;
  bool wroteMapBack() const override;
  void saveEnded(bool saved) override;
  void renameMap(const std::u16string& lumpName) override;
  void closeWithoutAsking() override;
  void optionsChanged() override;
  void mapCommand(int command) override;
  void updateMenuStates(int popupId, QMenu* menu) override;
  std::u16string undoCaption() const override;
  std::u16string redoCaption() const override;
  void gridProperties() override;
  TOOLBARSTATE toolbarState() const override;

  // The record, for the panels (toolbar states, info bar) and for tests that check
  // what a person's actions did.
  const MAPWINDATA& record() const { return *record_; }
  MAPWINDATA& record() { return *record_; }
  MapViewWidget* view() const { return view_; }

  // File > Save (saveAs false) and Save As: the save begins and the window goes on; a
  // build of nodes shows in the status bar until it ends.
  void save(bool saveAs);
  // The same, waiting for the end; true when the wad was saved.
  bool saveAndWait(bool saveAs);
  // Rebuilds the title from the wad's name and the lump name.
  void updateTitle();

 signals:
  // The toolbar and the info bar should follow the record (hooks of the record).
  void toolbarStateChanged();
  void infoBarChanged();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool handle(const MAPWINEVENT& event);
  void tick();
  void installHooks();
  void refreshStatus(uint32_t parts, bool evenWhenNotCurrent = false);
  bool isCurrent() const;
  void viewResized(int width, int height);
  void renderFailed(int message);
  void undoOrRedo(bool undo);
  void changeMode(int command);

  std::shared_ptr<MapWindowShared> shared_;
  MapWinPtr record_;
  MapViewWidget* view_ = nullptr;
  QTimer timer_;
  bool forced_ = false;  // closing without asking
  bool failed_ = false;  // the view could not draw
};

}  // namespace tessaly
