// A stand-in map window for the frame's tests: a real sub-window with a focusable view,
// which keeps the request it was made from, records what the frame asks of it and, like
// the real window, releases its references on the wads when it goes.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "document/openwads.h"
#include "frame/mapwindowview.h"

namespace tessaly::test {

class TestMapWindow : public QMdiSubWindow, public MapWindowView {
 public:
  TestMapWindow(OPENWADS& wads, MAPWINDOWREQUEST& request);
  ~TestMapWindow() override;

  int32_t mapWadId() const override { return wadId; }
  std::u16string mapLumpName() const override { return lumpName; }
  void changeMapConfig(CONFIG* config) override { gameConfig = config, ++configChanges; }
  bool writeMapBack() override { return ++writeBacks, true; }
  void closeWithoutAsking() override;
  void optionsChanged() override { ++optionsChanges; }
  void mapCommand(int command) override { commands.push_back(command); }
  void updateMenuStates(int popupId, QMenu*) override { menuStates.push_back(popupId); }
  std::u16string undoCaption() const override { return u"Undo Draw"; }
  std::u16string redoCaption() const override { return u"Redo Delete"; }
  void gridProperties() override { ++gridDialogs; }
  TOOLBARSTATE toolbarState() const override { return toolbar; }

  QWidget* view;  // the map's area, which takes the focus
  OPENWADS& wads;
  MapPtr map;
  std::u16string lumpName;
  CONFIG* gameConfig;
  int32_t wadId, iwadId;
  bool refuseClose = false;
  TOOLBARSTATE toolbar = MapWindowToolbarState();  // what the toolbar shows for this window
  std::vector<int> commands;
  std::vector<int> menuStates;
  int configChanges = 0, writeBacks = 0, optionsChanges = 0, gridDialogs = 0;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool forced_ = false;
};

// A factory for MainFrame::setMapWindowFactory making TestMapWindows; `made` collects them.
MapWindowFactory TestMapWindowFactory(OPENWADS& wads, std::vector<QPointer<TestMapWindow>>* made = nullptr);

}  // namespace tessaly::test
