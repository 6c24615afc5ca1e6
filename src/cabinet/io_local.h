// The I/O board glue's insides shared by its files.
#pragma once

// The ticket state starts afresh with each connect.
void IoTicketsConnect();
// Once a frame after the board's events: watches for the board going away, takes over a new
// connection's counts and counts the tickets paid.
void IoTicketsStep();
