// This system's stored procedures and the record formats of their payloads and reply rows.
// Both tables are dense: entry i lands in slot 3 + i (queries) or 8 + i (formats), and the slot
// number is what requests and members name.
#include "online/client/net_client.h"

namespace {
constexpr int T = NET_MEMBER_CHAR;  // with a count above 1: a text of count bytes
constexpr int I = NET_MEMBER_INT32;
constexpr int U = NET_MEMBER_UINT32;
constexpr int F = NET_MEMBER_FLOAT;
}  // namespace

const NetQueryDef kNetQueryDefs[] = {
    {3, 0, 0, ""},
    {4, 0, 0, ""},
    {5, 0, 0, ""},
    {6, 0, 0, ""},
    {7, 0, 0, ""},
    {8, 0, 0, ""},
    {9, 30, 4, "QNDN_GetTournamentStatus"},
    {10, 0, 0, ""},
    {11, 14, 0, "GAME_SetAdjustment"},
    {12, 30, 14, "GAME_GetUnitAdjustmentsNoDesc"},
    {13, 15, 0, "GAME_SubmitPayInfo3"},
    {14, 16, 0, "GAME_SubmitPayInfo3NoID"},
    {15, 30, 18, "QNDN_GetAdvertisementsForTitle"},
    {16, 30, 17, "QNDN_GetAdvertisementKnownDownloads"},
    {17, 19, 20, "QNDN_GetFileTransferListByType"},
    {18, 0, 21, "QNDN_GetTimestamp"},
    {19, 22, 0, "GAME_SubmitTelemetryData"},
    {20, 23, 0, "QNDN_SubmitByteTraffic"},
    {21, 30, 24, "QNDN_GetPhysicalGameRecord3"},
    {22, 25, 0, "QNDN_SetBuildData"},
    {23, 27, 0, "GAME_SubmitInputDiag"},
    {24, 0, 0, ""},
    {25, 29, 0, "QNDN_SetIMEI"},
    {26, 31, 0, "GAME_SubmitMirrorAudit"},
    {27, 32, 0, "GAME_SubmitCumulativeAudit"},
    {28, 33, 0, "GAME_SubmitGamePlayInfo"},
};
const int kNetQueryDefCount = (int)(sizeof kNetQueryDefs / sizeof kNetQueryDefs[0]);

const NetRecordFormat kNetRecordFormats[] = {
    {0, 0, {}},                                                        // 8
    {0, 0, {}},                                                        // 9
    {0, 0, {}},                                                        // 10
    {0, 0, {}},                                                        // 11
    {0, 0, {}},                                                        // 12
    {0, 0, {}},                                                        // 13
    {104, 4, {{T, 32}, {I, 1}, {I, 1}, {T, 64}}},                      // 14 adjustment
    {144, 8, {{U, 1}, {T, 32}, {I, 1}, {T, 32}, {T, 32}, {I, 1}, {F, 1}, {T, 32}}},  // 15
    {176, 9, {{U, 1}, {T, 32}, {I, 1}, {T, 32}, {T, 32}, {T, 32}, {I, 1}, {F, 1}, {T, 32}}},
    {36, 2, {{I, 1}, {T, 32}}},                                        // 17 known download
    {184, 9, {{I, 1}, {I, 1}, {T, 32}, {T, 32}, {I, 10}, {T, 32}, {I, 1}, {T, 32}, {I, 1}}},
    {260, 2, {{T, 32}, {T, 32}}},                                      // 19 transfer list query
    {1036, 7, {{U, 1}, {T, 32}, {T, 32}, {U, 1}, {U, 1}, {T, 32}, {T, 32}}},  // 20 transfer
    {32, 1, {{T, 32}}},                                                // 21 timestamp
    {104, 5, {{T, 32}, {I, 1}, {T, 32}, {F, 1}, {T, 32}}},             // 22 telemetry
    {84, 3, {{T, 32}, {T, 32}, {U, 5}}},                               // 23 byte traffic
    {576, 18, {{T, 32}, {T, 32}, {T, 32}, {T, 32}, {T, 32}, {T, 32}, {T, 32}, {T, 32}, {T, 32},
               {T, 32}, {T, 32}, {T, 32}, {T, 32}, {T, 32}, {T, 32}, {T, 32}, {T, 32}, {T, 32}}},
    {128, 4, {{T, 32}, {T, 32}, {T, 32}, {T, 32}}},                    // 25 build data
    {0, 0, {}},                                                        // 26
    {204, 6, {{T, 32}, {T, 128}, {T, 32}, {U, 1}, {U, 1}, {F, 1}}},    // 27 input diagnosis
    {0, 0, {}},                                                        // 28
    {64, 2, {{T, 32}, {T, 32}}},                                       // 29 IMEI
    {32, 1, {{T, 32}}},                                                // 30 unit name
    {100, 4, {{T, 32}, {I, 1}, {T, 32}, {T, 32}}},                     // 31 mirror audit
    {104, 5, {{T, 32}, {I, 1}, {T, 32}, {I, 1}, {T, 32}}},             // 32 cumulative audit
    {232, 9, {{T, 32}, {T, 32}, {T, 32}, {I, 1}, {T, 32}, {T, 32}, {T, 32}, {T, 32}, {I, 1}}},
};
const int kNetRecordFormatCount = (int)(sizeof kNetRecordFormats / sizeof kNetRecordFormats[0]);

// The timestamp's answer is taken by whoever waits for it; a detached one needs no handling.
const NetTypeHandler kNetTypeHandlers[] = {{18, nullptr}};
const int kNetTypeHandlerCount = 1;

static_assert(sizeof(NetQueryDef) == 268, "the query definition is 268 bytes");
static_assert(sizeof(NetRecordFormat) == 1024, "the record format is 256 ints");
