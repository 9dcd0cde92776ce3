/*
 * Defines the toolkit's shared constants: circle constants with degree and radian factors, codes
 * for keys that have no printable character, modifier bits, and mouse button numbers.
 */
#pragma once
// Shared constants of the toolkit layer.
#define OF_KEY_ESC 27
#ifndef PI
// Guarded, so a PI defined earlier elsewhere is kept as it is.
#define PI 3.14159265358979323846
#endif
#ifndef TWO_PI
#define TWO_PI 6.28318530717958647693
#endif
// Multiplies degrees into radians, for example 90 * DEG_TO_RAD = PI / 2 ≈ 1.5708.
#define DEG_TO_RAD (PI / 180.0)
#define RAD_TO_DEG (180.0 / PI)

// Key codes beside the printable characters (which arrive as their character codes).
#define OF_KEY_BACKSPACE 8
#define OF_KEY_TAB 9
#define OF_KEY_RETURN 13
#define OF_KEY_DEL 127
// Special keys are this base plus an offset, so F1 = 0x101 = 257, which is above every single-byte
// character code.
#define OF_KEY_MODIFIER 0x0100
#define OF_KEY_F1 (OF_KEY_MODIFIER + 0x01)
#define OF_KEY_F2 (OF_KEY_MODIFIER + 0x02)
#define OF_KEY_F3 (OF_KEY_MODIFIER + 0x03)
#define OF_KEY_F4 (OF_KEY_MODIFIER + 0x04)
#define OF_KEY_F5 (OF_KEY_MODIFIER + 0x05)
#define OF_KEY_F6 (OF_KEY_MODIFIER + 0x06)
#define OF_KEY_F7 (OF_KEY_MODIFIER + 0x07)
#define OF_KEY_F8 (OF_KEY_MODIFIER + 0x08)
#define OF_KEY_F9 (OF_KEY_MODIFIER + 0x09)
#define OF_KEY_F10 (OF_KEY_MODIFIER + 0x0a)
#define OF_KEY_F11 (OF_KEY_MODIFIER + 0x0b)
#define OF_KEY_F12 (OF_KEY_MODIFIER + 0x0c)
#define OF_KEY_LEFT (OF_KEY_MODIFIER + 0x64)
#define OF_KEY_UP (OF_KEY_MODIFIER + 0x65)
#define OF_KEY_RIGHT (OF_KEY_MODIFIER + 0x66)
#define OF_KEY_DOWN (OF_KEY_MODIFIER + 0x67)
#define OF_KEY_PAGE_UP (OF_KEY_MODIFIER + 0x68)
#define OF_KEY_PAGE_DOWN (OF_KEY_MODIFIER + 0x69)
#define OF_KEY_HOME (OF_KEY_MODIFIER + 0x6a)
#define OF_KEY_END (OF_KEY_MODIFIER + 0x6b)
#define OF_KEY_INSERT (OF_KEY_MODIFIER + 0x6c)
// Each modifier is its own bit from 0x200 to 0x1000, distinct from the others and above the
// special-key range, which ends at INSERT = 0x16c.
#define OF_KEY_CONTROL 0x0200
#define OF_KEY_ALT 0x0400
#define OF_KEY_SHIFT 0x0800
#define OF_KEY_SUPER 0x1000

// Mouse buttons as the handlers receive them.
#define OF_MOUSE_BUTTON_LEFT 0
#define OF_MOUSE_BUTTON_MIDDLE 1
#define OF_MOUSE_BUTTON_RIGHT 2
