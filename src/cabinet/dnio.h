// The USB I/O board library's calls that the glue makes. Objects are numbered 0..63; callbacks
// get (object, type, value) from DNIO_DispatchEvents on the main thread.
#pragma once
#include <cstdint>

enum {
  DNIO_ERROR = -1,
  DNIO_INVALID_OBJECT = -2,
  DNIO_DISCONNECTED = -3,
  DNIO_NOT_USED = -4,
};
enum {
  DNIO_EV_TICKETS_LEFT = 1,  // the count a dispenser still has to pay
  DNIO_EV_STATUS = 2,        // a dispenser's status bits
  DNIO_EV_COUNT = 3,         // a switch's transition count, an analog value
};
enum {
  DNIO_OBJ_COIN_METER1 = 29,
  DNIO_OBJ_BOARD_STATUS = 23,
  DNIO_OBJ_VERSION = 27,
  DNIO_OBJ_DISPENSER1 = 33,
  DNIO_OBJ_DISPENSER2 = 34,
  DNIO_OBJ_OUTPUT0 = 36,
  DNIO_OBJ_LAMP0 = 44,
  DNIO_TICKETS_MAX = 1023,
};
typedef int (*DNIO_Callback)(int object, int type, int value);

int DNIO_Init();
int DNIO_Connect();
int DNIO_Disconnect();
int DNIO_SetCallback(int object, DNIO_Callback callback);
int DNIO_SetAnalogMode(int object, int first, int second);
int DNIO_SetTicketMode(int flag);
int DNIO_SampleInput();
int DNIO_DispatchEvents();
int DNIO_SendOutputs();
int DNIO_GetBoardStatus();
int DNIO_AckReset();
int DNIO_SendCommand(int value);
int DNIO_GetValue(int object);
int DNIO_GetTicketStatus(int object);
int DNIO_SetLamp(int object, int level);
int DNIO_SetOutput(int object, int on);
int DNIO_AddCoinMeter(int object, int n);
int DNIO_SetTickets(int object, int n);
int DNIO_AddTickets(int object, int n);
