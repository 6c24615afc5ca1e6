// Random draws of the whole system. They come from the C library generator, seeded once at the
// first frame; nothing depends on the exact sequence, only on its range 0 .. 2^31 - 1.
#pragma once
#include <cstdint>

void RandSeed(int seed);
uint32_t RandInt(uint32_t n);          // [0, n); 0 without drawing when n is 0
float RandRange(float low, float high);  // [low, high)
float RandUnit();                        // [0, 1)

// A second generator of the engine's own: a 32-bit linear congruential generator on one seed,
// 15-bit outputs. Nothing in the game draws from it; it stays for the tools that do.
void RandLcgSeed(uint32_t seed);
void RandLcgSeedFromDate();  // year * 365 + day of the year, in UTC
uint32_t RandLcgNext();      // 0 .. 32767
uint32_t RandLcgInt(uint32_t n);
int RandLcgIntRange(int a, int b);  // [a, b)
int RandLcgIntSym(int a);           // a - (r mod 2a)
float RandLcgFloat(float x);        // [0, x) in ten-thousandths of the range
float RandLcgFloatSym(float x);     // [-x, x)
float RandLcgFloatRange(float a, float b);
// Selectors: the library generator when useLcg is 0, the engine's own otherwise.
uint32_t RandSelectInt(int useLcg, uint32_t n);
float RandSelectFloatRange(int useLcg, float a, float b);
