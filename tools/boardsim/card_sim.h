// The simulated serial card reader behind a pseudo-terminal ("/dev/ttyS2", port 3): it checks
// each command frame, acknowledges it, sends card in and card out frames on a swipe and answers
// the track length and data queries with the swiped card's tracks. Thread-safe.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CardSim;

CardSim* CardSimCreate(const char* root, const char* device = "/dev/ttyS2");
void CardSimDestroy(CardSim* s);
void CardSimStart(CardSim* s);  // pumps on a thread of its own
void CardSimStop(CardSim* s);

void CardSimInsert(CardSim* s);
// Card out; the tracks answer the queries that follow ("" reads as no data).
void CardSimRemove(CardSim* s, const std::string& track1, const std::string& track2);
// Answers the length query of track t with `length` whatever the data (-1: the data's length).
void CardSimForceLength(CardSim* s, int track, int length);
// The command bytes of every frame taken (without 'B', length and check), oldest first.
std::vector<std::vector<uint8_t>> CardSimCommands(CardSim* s);
int CardSimBadFrames(CardSim* s);
void CardSimClearCommands(CardSim* s);

// A card's tracks as the reader reads them. The number is 19 digits: the 18 given and the one that
// makes "1995" and them pass the Luhn rule. Track 1 is 54 characters: "%P1995", the kind, a
// 27-character name field ending in '^', the number, '?'; track 2 is 26: ";1995", the kind, the
// number, '?'.
std::string CardSimNumber(const std::string& digits18);
std::string CardSimTrack1(char kind, const std::string& name, const std::string& number);
std::string CardSimTrack2(char kind, const std::string& number);
