// Insides of the game's sound layer shared by its files.
#pragma once

#define SND_ALIAS_FILE "sounds.txt"
enum { SND_SAMPLE_RATE = 44100, SND_MIX_MULTIPLIER = 10 };
constexpr float SND_DISTANCE_NEAR = 10.0f;    // full volume within
constexpr float SND_DISTANCE_SILENT = 390.0f; // the fall-off reaches 0 here
constexpr float SND_DISTANCE_FAR = 400.0f;    // silent beyond

// Reads "sounds.txt" into the alias table afresh: 0, or the negative read result.
int SndReadAliases();
// The playlist name and volume of an alias: 0, or -1 when the alias is not defined.
int SndAliasLookup(const char* alias, char* playlist, int size, int* volume);
