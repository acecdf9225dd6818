// Qt key events as the stored shortcut codes: Windows virtual-key numbers plus the
// modifier bits of config/keyboard.h. The codes are what "tessaly.cfg" holds, so the
// numbering never follows the platform: letters and digits are their upper-case ASCII,
// and a punctuation key is named by its unshifted character on a US layout (Shift+1 is
// the "1" key with Shift, Shift+/ is the "/" key), whatever character Qt reports.
#pragma once

#include <QKeyEvent>
#include <Qt>
#include <cstdint>

namespace tessaly {

// Windows virtual-key numbers the shortcut table uses beyond letters and digits.
enum : int {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_PAUSE = 0x13,
  VK_CAPITAL = 0x14,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_SNAPSHOT = 0x2C,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_LWIN = 0x5B,
  VK_RWIN = 0x5C,
  VK_APPS = 0x5D,
  VK_NUMPAD0 = 0x60,
  VK_MULTIPLY = 0x6A,
  VK_ADD = 0x6B,
  VK_SUBTRACT = 0x6D,
  VK_DECIMAL = 0x6E,
  VK_DIVIDE = 0x6F,
  VK_F1 = 0x70,
  VK_NUMLOCK = 0x90,
  VK_SCROLL = 0x91,
  VK_OEM_1 = 0xBA,       // ;:
  VK_OEM_PLUS = 0xBB,    // =+
  VK_OEM_COMMA = 0xBC,   // ,<
  VK_OEM_MINUS = 0xBD,   // -_
  VK_OEM_PERIOD = 0xBE,  // .>
  VK_OEM_2 = 0xBF,       // /?
  VK_OEM_3 = 0xC0,       // `~
  VK_OEM_4 = 0xDB,       // [{
  VK_OEM_5 = 0xDC,       // \|
  VK_OEM_6 = 0xDD,       // ]}
  VK_OEM_7 = 0xDE,       // '"
};

// The virtual key of a Qt key (with KeypadModifier, the keypad's own keys); 0 for a key
// with no virtual-key number.
int VirtualKeyFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The shifted key code of the event: its virtual key plus Shift, Ctrl and Alt taken from
// the event itself. 0 when the key has no virtual-key number.
int32_t ShiftedKeyCodeFromEvent(const QKeyEvent& event);

}  // namespace tessaly
