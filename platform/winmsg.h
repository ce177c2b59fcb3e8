// Window message numbers the program still speaks of by their classic
// values: the mouse messages (as the tray icon reports them and as the
// message hook raises them) and the system command.
#pragma once

#include <cstdint>

namespace platform {

constexpr intptr_t WM_SYSCOMMAND = 0x112;  // 274
constexpr intptr_t WM_MOUSEMOVE = 0x200;  // 512
constexpr intptr_t WM_LBUTTONDOWN = 0x201;
constexpr intptr_t WM_LBUTTONUP = 0x202;
constexpr intptr_t WM_LBUTTONDBLCLK = 0x203;
constexpr intptr_t WM_RBUTTONDOWN = 0x204;
constexpr intptr_t WM_RBUTTONUP = 0x205;
constexpr intptr_t WM_RBUTTONDBLCLK = 0x206;
constexpr intptr_t WM_MBUTTONDOWN = 0x207;
constexpr intptr_t WM_MBUTTONUP = 0x208;
constexpr intptr_t WM_MBUTTONDBLCLK = 0x209;

// wParam bits of the mouse messages.
constexpr intptr_t MK_LBUTTON = 0x0001;
constexpr intptr_t MK_RBUTTON = 0x0002;
constexpr intptr_t MK_SHIFT = 0x0004;
constexpr intptr_t MK_CONTROL = 0x0008;
constexpr intptr_t MK_MBUTTON = 0x0010;

} // namespace platform
