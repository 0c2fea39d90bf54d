// CoefficientCodes.cpp - code definitions and their canonical code tables.
#include "kvapi/kvcodec/kernels/CoefficientCodes.h"

namespace kvkernels {

namespace {

// Position decides the code, because symbols are handed out in this order against the counts per
// length. Moving an entry changes the bit strings on both the writing and the reading side. Here
// 127 (value -1) takes the single 2-bit code, and 129 (value 1) and 252 (a zero run of 1) take the
// two 3-bit codes.
constexpr uint8_t kLowBandSymbols[] = {
    127, 129, 252, 126, 130, 2,   124, 125, 131, 132, 253, 122, 123, 133, 134, 254, 255, 120, 121, 135, 136, 3,
    117, 118, 119, 137, 138, 139, 140, 114, 115, 116, 141, 142, 111, 112, 113, 143, 144, 145, 146, 147, 148, 152,
    102, 105, 106, 107, 108, 109, 110, 149, 150, 151, 100, 101, 103, 104, 153, 154, 155, 156, 157, 158, 91,  93,
    94,  95,  96,  97,  98,  99,  159, 160, 161, 162, 164, 165, 167, 190, 79,  85,  92,  163, 166, 170, 171, 176,
    177, 178, 189, 191, 77,  81,  84,  86,  88,  89,  90,  168, 169, 172, 173, 179, 180, 181, 182, 187, 0,   66,
    69,  71,  76,  87,  174, 175, 183, 185, 188, 1,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,
    16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,
    38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,
    60,  61,  62,  63,  64,  65,  67,  68,  70,  72,  73,  74,  75,  78,  80,  82,  83,  128, 184, 186, 192, 193,
    194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215,
    216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237,
    238, 239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251,
};

// Symbol 32 would be the value 0 and is absent, since zeros are coded as runs; its table entry
// stays 0. The shortest codes go to 31 and 33, the values -1 and 1.
constexpr uint8_t kLumaDetailSymbols[] = {
    31,  33,  65,  66,  30,  34,  67,  29,  35, 68, 69, 70,  28,  36,  71,  72,  73,  74,  27,  37,  75,  76,  77,
    78,  79,  80,  244, 245, 26,  38,  81,  82, 83, 84, 85,  86,  87,  88,  89,  246, 247, 248, 25,  39,  90,  91,
    92,  93,  94,  95,  96,  97,  98,  249, 23, 24, 40, 41,  42,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108,
    109, 110, 111, 112, 113, 114, 243, 250, 21, 22, 43, 115, 116, 117, 118, 119, 120, 121, 122, 123, 242, 19,  20,
    44,  240, 241, 253, 17,  18,  45,  46,  47, 16, 14, 15,  48,  49,  239, 13,  50,  51,  54,  0,   1,   2,   3,
    4,   5,   6,   7,   8,   9,   10,  11,  12, 52, 53, 55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  254, 255,
};

// Holds the same 138 symbols' worth of entries as the luma list, but in its own order and with its
// own counts, so the two detail codes are not interchangeable.
constexpr uint8_t kChromaDetailSymbols[] = {
    31,  33,  30,  34,  65,  66,  29,  35,  67,  68,  69,  27,  28,  36,  37, 70, 71, 72, 73, 25, 26, 38, 74,
    75,  76,  77,  78,  79,  80,  81,  83,  246, 247, 253, 23,  24,  39,  40, 41, 82, 84, 85, 86, 87, 88, 89,
    91,  93,  94,  244, 245, 248, 249, 255, 20,  21,  22,  42,  43,  44,  45, 90, 92, 95, 96, 97, 98, 99, 101,
    102, 103, 107, 108, 114, 115, 117, 118, 119, 243, 250, 254, 13,  15,  16, 17, 18, 19, 46, 47, 48, 49, 100,
    104, 105, 106, 109, 110, 111, 112, 113, 116, 120, 121, 122, 123, 242, 11, 12, 14, 50, 51, 53, 54, 56, 240,
    241, 2,   6,   7,   8,   9,   10,  52,  55,  57,  58,  62,  0,   1,   3,  4,  5,  59, 60, 61, 63, 64, 239,
};

}  // namespace

// The counts add up to 256, the size of the symbol list. The two must stay equal: the table
// builder stops at whichever runs out first, leaving the remaining symbols without a code. The
// header's earlier extern declaration gives this constexpr object external linkage.
constexpr CoefficientCodeDefinition kLowBandCodeDefinition = {
    {0, 1, 2, 2, 6, 6, 4, 8, 5, 10, 10, 10, 13, 1, 1, 177}, kLowBandSymbols, static_cast<int>(sizeof(kLowBandSymbols))};

// The counts add up to 138. There are two codes of length 2, then one each of lengths 3 and 4: 31
// is 00, 33 is 01, 65 is 100 and 66 is 1010.
constexpr CoefficientCodeDefinition kLumaDetailCodeDefinition = {{0, 2, 1, 1, 3, 5, 6, 10, 14, 12, 23, 13, 4, 1, 0, 43},
                                                                 kLumaDetailSymbols,
                                                                 static_cast<int>(sizeof(kLumaDetailSymbols))};

// A length may have no codes, as length 3 here; the running code still doubles. After 00 and 01 it
// goes from 2 to 4 to 8, so 30, the first 4-bit symbol, is 1000.
constexpr CoefficientCodeDefinition kChromaDetailCodeDefinition = {
    {0, 2, 0, 3, 1, 5, 8, 15, 20, 27, 25, 10, 11, 9, 1, 1},
    kChromaDetailSymbols,
    static_cast<int>(sizeof(kChromaDetailSymbols))};

namespace {
// Being constexpr, the tables need no run-time initialisation and can be used from other static
// initialisers. For example, 129 has the 3-bit code 010, stored as 0x40000003.
constexpr CoefficientCodeTable kLowBandTable = BuildCoefficientCodeTable(kLowBandCodeDefinition);
constexpr CoefficientCodeTable kLumaDetailTable = BuildCoefficientCodeTable(kLumaDetailCodeDefinition);
constexpr CoefficientCodeTable kChromaDetailTable = BuildCoefficientCodeTable(kChromaDetailCodeDefinition);
}  // namespace

// The reference is to static storage and stays valid for the whole program. Index the entries by
// symbol, not by code position.
const CoefficientCodeTable& LowBandCodeTable() { return kLowBandTable; }
const CoefficientCodeTable& LumaDetailCodeTable() { return kLumaDetailTable; }
const CoefficientCodeTable& ChromaDetailCodeTable() { return kChromaDetailTable; }

}  // namespace kvkernels
