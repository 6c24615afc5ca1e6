// A datagram socket of the test's own on 127.0.0.1, to play the peer of a channel under test.
#pragma once

namespace qtest {

// A UDP socket bound to 127.0.0.1 on a port the system chose (given through port); -1 on failure.
int UdpLoopbackSocket(int* port);
// A port that was free a moment ago (bound and closed again), for a child process to bind.
int FreeUdpPort();

}  // namespace qtest
