// ARP requests of the Ethernet port test, sent on a packet socket, and the check of what came
// back against the interface's own hardware address.
#pragma once
#include <linux/if_packet.h>
#include <netinet/in.h>

#include <cstdint>

// Builds the request (sender me, target record dest) and sends it to dest. 0 every byte sent; 1.
int ArpSend(int fd, struct in_addr sender, struct in_addr target, const struct sockaddr_ll* me,
            const struct sockaddr_ll* dest);
// The bytes as "%02x" joined by ":"; text holds 3 * length characters. The length written.
int ArpFormatMac(const uint8_t* bytes, int length, char* text);
// 0 when the packet is a request whose sender hardware address equals the expected text; 1.
int ArpCheckReply(const uint8_t* packet, int length);
// The expected address text (17 characters), stored by the Ethernet port test.
void ArpSetExpectedMac(const char* text);
const char* ArpGetExpectedMac();
