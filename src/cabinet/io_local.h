// The board under the glue: its objects and the calls the glue makes of it.
#pragma once

enum { IO_OBJ_DISPENSER1 = 33, IO_OBJ_DISPENSER2 = 34, IO_OBJ_LAMP0 = 44 };

int IoBoardConnect();
void IoBoardDisconnect();
void IoBoardSetLamp(int lamp, int level);
void IoBoardSetOutput(int output, int value);
int IoBoardSetTickets(int object, int n);  // replaces the count the board has to pay
int IoBoardAddTickets(int object, int n);
int IoBoardTicketStatus(int object);
void IoBoardStep();  // once a frame: pays and reports
