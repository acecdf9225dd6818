// Qt key events as stored shortcut codes, for every kind of key the table names.
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "config/keyboard.h"
#include "foundation/text.h"

namespace tessaly {
namespace {

// A code is the virtual key number plus 65536 for Shift, 131072 for Ctrl and 262144 for Alt.
// Ctrl+Z is 131072 + 90 = 131162, and Ctrl+Shift+C is 196608 + 67 = 196675.
TEST(QtKeys, EventsBecomeTheStoredCodes) {
  const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                              alt = Qt::AltModifier, keypad = Qt::KeypadModifier;
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    int32_t code;
  };
  // Shifted characters go back to the key that carries them: Key_Less with Shift is the comma key,
  // 65536 + 188 = 65724, and Key_Exclam is the 1 key, 65536 + 49 = 65585. Backtab adds Shift by
  // itself, even when the event reports no modifier.
  const Case cases[] = {
      {Qt::Key_M, none, 77},
      {Qt::Key_Z, ctrl, 131162},
      {Qt::Key_C, ctrl | shift, 196675},
      {Qt::Key_5, none, '5'},
      {Qt::Key_Space, ctrl, 131104},
      {Qt::Key_Space, ctrl | shift, 196640},
      {Qt::Key_Insert, shift, 65581},
      {Qt::Key_Return, alt, 262157},
      {Qt::Key_Enter, ctrl | keypad, 131085},  // the keypad's Enter is Enter
      {Qt::Key_F12, none, 123},
      {Qt::Key_F8, shift, 65655},
      {Qt::Key_F24, none, 0x87},
      {Qt::Key_Home, none, 36},
      {Qt::Key_PageDown, ctrl, 131106},
      {Qt::Key_Backspace, none, 8},
      {Qt::Key_Escape, none, 27},
      {Qt::Key_Delete, none, 46},
      {Qt::Key_Tab, none, 9},
      {Qt::Key_Backtab, none, 65545},  // Shift+Tab arrives as Backtab
      // Punctuation by its unshifted key, whichever character Qt reports.
      {Qt::Key_Comma, none, 188},
      {Qt::Key_Comma, ctrl, 131260},
      {Qt::Key_Less, shift, 65724},
      {Qt::Key_Slash, none, 191},
      {Qt::Key_Question, shift, 65727},
      {Qt::Key_BracketLeft, none, 219},
      {Qt::Key_BraceRight, shift, 65757},
      {Qt::Key_Exclam, shift, 65585},
      {Qt::Key_ParenRight, shift, 65584},
      {Qt::Key_Apostrophe, none, 222},
      {Qt::Key_QuoteLeft, none, 192},
      {Qt::Key_Minus, none, 189},
      {Qt::Key_Plus, shift, 65723},
      // The keypad's own keys.
      {Qt::Key_7, keypad, 0x67},
      {Qt::Key_Plus, keypad, 0x6B},
      {Qt::Key_Slash, keypad, 0x6F},
      {Qt::Key_Period, keypad, 0x6E},
      {Qt::Key_Home, keypad, 36},
      // Keys without a number.
      {Qt::Key_VolumeUp, none, 0},
      {Qt::Key_unknown, ctrl, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Qt key " << std::hex << c.key << " modifiers " << c.mods.toInt());
    // The event is built from the key and modifiers alone, without text, so the code must follow
    // from those two.
    const QKeyEvent event(QEvent::KeyPress, c.key, c.mods);
    EXPECT_EQ(ShiftedKeyCodeFromEvent(event), c.code);
  }
}

TEST(QtKeys, EveryDefaultShortcutIsAKeySomeoneCanPress) {
  for (const SHORTCUTCOMMAND& command : g_scShortcutCommands) {
    // The mask drops the modifier bits, leaving the bare key to look for.
    const int32_t vk = command.defaultCode & SKC_KEYMASK;
    // Zero means no key is assigned, and the wheel codes stand for wheel movement, so no key event
    // can be expected to give them.
    if (vk == 0 || vk == VK_WHEELUP || vk == VK_WHEELDOWN) continue;
    SCOPED_TRACE(U16ToUtf8(command.key));
    bool found = false;
    // Qt numbers its printable keys like ASCII, so this range covers letters, digits and
    // punctuation. The loop after it covers the block from Escape to F35, with the navigation and
    // function keys. Both stop at the first match.
    for (int qt = 0x20; qt <= 0x7E && !found; ++qt) found = VirtualKeyFromQtKey(qt, Qt::NoModifier) == vk;
    for (int qt = Qt::Key_Escape; qt <= Qt::Key_F35 && !found; ++qt)
      found = VirtualKeyFromQtKey(qt, Qt::NoModifier) == vk;
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace tessaly
