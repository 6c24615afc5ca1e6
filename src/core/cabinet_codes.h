// The cabinet's numbers that several layers name: the input switches, the input events that are
// not a switch's press or release, the modifier bits an event code carries, and the operations of
// the JAMMA board. The audits, the game and the cabinet all use them, so they are defined here
// once; the input module's press-code table (cabinet/inp.h) is checked against these names.
#pragma once

// Switch numbers: the index of a switch word in the input state. A press makes the word odd, a
// release even; word / 2 counts the presses.
enum InpSwitch : int {
  INP_SW_NONE = 0,
  INP_SW_BUTTON1 = 1,  // 1..6: generic buttons, held bits of their own
  INP_SW_BUTTON2 = 2,
  INP_SW_BUTTON3 = 3,
  INP_SW_BUTTON4 = 4,
  INP_SW_BUTTON5 = 5,
  INP_SW_BUTTON6 = 6,
  INP_SW_START1 = 7,
  INP_SW_START2 = 8,
  // 9..14: pointer buttons (mouse or keyboard); unless the input lock is on, each also presses
  // the player button it is named after.
  INP_SW_PTR_P1_BUTTON1 = 9,
  INP_SW_PTR_P1_BUTTON3 = 10,
  INP_SW_PTR_P1_BUTTON2 = 11,
  INP_SW_PTR_P2_BUTTON1 = 12,
  INP_SW_PTR_P2_BUTTON3 = 13,
  INP_SW_PTR_P2_BUTTON2 = 14,
  INP_SW_BUTTON7 = 15,
  INP_SW_BUTTON8 = 16,
  INP_SW_P1_BUTTON1 = 17,
  INP_SW_P1_BUTTON2 = 18,
  INP_SW_P1_BUTTON3 = 19,
  INP_SW_P2_BUTTON1 = 20,
  INP_SW_P2_BUTTON2 = 21,
  INP_SW_P2_BUTTON3 = 22,
  INP_SW_P1_TRIGGER = 23,
  INP_SW_P2_TRIGGER = 24,
  INP_SW_COIN1 = 25,
  INP_SW_COIN2 = 26,
  INP_SW_TEST = 27,
  INP_SW_VOL_UP = 28,
  INP_SW_VOL_DOWN = 29,
  INP_SW_BILL = 30,
  INP_SW_SERVICE = 31,
  INP_SW_COUNT = 32,   // switch words 0..31; word 0 stays 0
};

// Event codes with an argument record or a meaning beyond a press or release. The presses and
// releases (codes 2..65 but these two) are the press-code table's.
enum InpEvent : int {
  INP_EV_POINTER = 14,     // {int x, int y}
  INP_EV_POINTER_Z = 15,   // {float dz}
  INP_EV_KEY_DOWN = 66,    // key text
  INP_EV_KEY_UP = 67,
  INP_EV_MODIFIERS = 68,
  INP_EV_AIM = 69,         // {int sel, four ints}
  INP_EV_SPOTS = 70,       // {int player, list a, list b}
  INP_EV_AIM_RESET = 71,   // {int player}
  INP_EV_LOCK = 72,
  INP_EV_JOY = 73,         // {int x, int y, int z}
};
enum : int {
  INP_EV_RELEASE = 1,       // a switch's release code is its press code + 1
  INP_EV_CODE_MASK = 0xFF,  // the event; the bits above carry the modifier keys held with it
  INP_MOD_SHIFT = 0x100,
  INP_MOD_CTRL = 0x200,
  INP_MOD_ALT = 0x400,
  INP_MOD_MASK = 0x700,
};

// Operations of the JAMMA board's dispatcher (JammaOp); the low byte selects.
enum JammaOpCode : int {
  JAMMAOP_STATUS = 1,
  JAMMAOP_STATUS_PTR = 2,
  JAMMAOP_RESET = 3,
  JAMMAOP_ECHO = 4,
  JAMMAOP_CAPTURE = 5,
  JAMMAOP_SETCALLBACK = 6,
  JAMMAOP_CLEAR_ERRORS = 7,
  JAMMAOP_SEND_RAW = 8,
  JAMMAOP_VERSION_TEXT = 9,
  JAMMAOP_TIME = 10,
  JAMMAOP_GUN_CAL = 11,
  JAMMAOP_CAL_MODE = 12,
  JAMMAOP_GUN_RANGE = 13,         // a = width, b = height of the gun coordinates
  JAMMAOP_RAW_MODE = 14,
  JAMMAOP_WATCHDOG = 15,
  JAMMAOP_GUN_INPUTS = 16,
  JAMMAOP_LAMP = 17,              // a = lamp output 0 or 1, b = on
  JAMMAOP_COUNTERS = 18,
  JAMMAOP_ASK_STATUS_LINE = 19,
  JAMMAOP_WATCHDOG_OFF = 20,
  JAMMAOP_METER = 21,             // a = meter, b = pulses
  JAMMAOP_GUN_CAL2 = 22,
  JAMMAOP_NOTHING = 23,
  JAMMAOP_GUN_CAL3 = 24,
  JAMMAOP_CAL_MODE_GUN = 25,
  JAMMAOP_ASK_SWITCHES = 26,
  JAMMAOP_ASK_STATUS = 27,        // asks the configuration echo
  JAMMAOP_ASK_VERSION = 28,
  JAMMAOP_H_AFTER_C = 29,
  JAMMAOP_SEND_F = 30,
  JAMMAOP_WATCHDOG_VALUE = 31,    // a = the value the watchdog line carries
  JAMMAOP_STORE = 32,
  JAMMAOP_LAMP_STATES = 33,       // bit 0 lamp output 0, bit 1 lamp output 1
  JAMMAOP_TRACKBALL = 34,
  JAMMAOP_TICKETS_ADD = 35,       // a = dispenser, b = tickets more
  JAMMAOP_OUTPUT = 36,
  JAMMAOP_HW_VERSION = 38,
  JAMMAOP_FW_VERSION = 39,
  JAMMAOP_TICKET_OPTION = 40,
  JAMMAOP_TICKETS_STOP = 41,      // a = dispenser
  JAMMAOP_CONFIG_OPTION = 42,
  JAMMAOP_GUN_REPORTS = 43,
  JAMMAOP_STATUS_REPORTS = 44,
  JAMMAOP_TICKETS_SET = 45,       // a = dispenser, b = tickets to pay
  JAMMAOP_ERROR_FLAGS = 46,
  JAMMAOP_DISP_ERRORS = 47,
  JAMMAOP_CLEAR_DISP_ERRORS = 48,
  JAMMAOP_USB_VERSION = 49,
  JAMMAOP_USB_OPEN = 50,
  JAMMAOP_FIRMWARE_OK = 51,
  JAMMAOP_SLOT = 52,
  JAMMAOP_LAST = 52,
  JAMMAOP_FIRST_STATUS = 0x300,   // sub-flag of JAMMAOP_COUNTERS: needs a first status
  JAMMAOP_CLEAR_CHANGED = 0x100,  // sub-flag of JAMMAOP_COUNTERS: clears the changed mask
  JAMMAOP_NEED_READY = 0x200,
};
enum : int {
  JAMMA_WATCHDOG_RUNNING = 3,     // the watchdog value while the game runs
  JAMMA_GUN_WIDTH = 640,          // the gun coordinate range the system asks for
  JAMMA_GUN_HEIGHT = 480,
};
