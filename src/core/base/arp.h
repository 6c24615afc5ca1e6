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
// The Ethernet port test's two calls. NetArpSend: one request from the own addresses (source
// record and IPv4 address) for the target address, sent to the destination record; 0 when the
// whole frame went out, 1 otherwise. NetArpIsOwnRequest: 0 when the received frame of `length`
// bytes is a request whose sender hardware address, formatted as ArpFormatMac does, equals
// ownMac; 1 otherwise (a null or short frame, or a null text).
int NetArpSend(int fd, struct in_addr own, struct in_addr target, const struct sockaddr_ll* source,
               const struct sockaddr_ll* dest);
int NetArpIsOwnRequest(const uint8_t* frame, int length, const char* ownMac);
// The expected address text (17 characters), stored by the Ethernet port test.
void ArpSetExpectedMac(const char* text);
const char* ArpGetExpectedMac();
