// The page tree and the value descriptors, as data. An item without a handler is neither shown
// nor selectable: it keeps its place, label, target and masks for the handler that serves it.
#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "operator/diag_local.h"
#include "operator/diag_online.h"
#include "operator/diag_wifi.h"

namespace {

// Describes the whole operator menu as constant tables. An entry of kPages joins a page id to its
// title keys, an optional hook and an array of rows; a row joins a label and a handler to a target
// and up to four flag masks. Targets hold the tree together: a page target names the page to open,
// a value target picks a descriptor from kValues, and numbers and aliases mean what the row's
// handler makes of them. The first row of each table is the way back, EXIT or NO. The two
// functions at the end hand the tables out.
constexpr DiagTargetDef None() { return {DIAG_TARGET_NONE, 0, nullptr}; }
// Pages are named by id and not by pointer, so a child can point back to its parent and a row can
// name a page defined further down.
constexpr DiagTargetDef Page(int id) { return {DIAG_TARGET_PAGE, id, nullptr}; }
// The id selects an entry of kValues, which says where the number is kept and how it is shown.
// Adjustment and audit rows both use it.
constexpr DiagTargetDef Val(int id) { return {DIAG_TARGET_VALUE, id, nullptr}; }
// The number has no meaning of its own. 1 is the grid test to DiagScreenTestItem and the JAMMA row
// to DiagVersionItem.
constexpr DiagTargetDef Num(int n) { return {DIAG_TARGET_NUMBER, n, nullptr}; }
// Keeps the pointer it is given, so the name must live as long as the tables; string literals do.
constexpr DiagTargetDef Alias(const char* name) { return {DIAG_TARGET_ALIAS, 0, name}; }

// Masks of the flag word.
constexpr uint32_t kTicketsGone = DIAG_FLAG_TICKETS_14 | DIAG_FLAG_TICKETS_15 | DIAG_FLAG_TICKETS_16;
// In a row the masks stand in the order: needed to show, hides, needed to enable, disables; one
// left out is 0 and sets no condition. kOn is used in the third place. kFixed appears in three: it
// brings up TIX_PER_GAME, hides MIN_TIX and disables the zone prizes.
constexpr uint32_t kOn = DIAG_FLAG_TICKETS_ON, kFixed = DIAG_FLAG_FIXED_TICKETS;
// Used only as a hiding mask, on the third coin, credit limit, bonus and fault counter rows.
constexpr uint32_t kEastAsia = DIAG_FLAG_EAST_ASIA;
// Both of these only hide rows: a set bit takes the row away.
constexpr uint32_t kNoCoins = DIAG_FLAG_NO_COINS, kNoColl = DIAG_FLAG_NO_COLLECTIONS;
// Both of these stand only in the first mask: the row appears when the bit is set. kColl and
// kNoColl are separate bits, and the COLLECTIONS row of the main menu needs the first set and the
// second clear.
constexpr uint32_t kOnline = DIAG_FLAG_ONLINE, kColl = DIAG_FLAG_COLLECTIONS;

// EXIT has a handler of its own and no target, because there is no page above this one to go back
// to. CONTROLLER_CALIBRATION has no target either, so its handler does all the work.
const DiagItemDef kMainMenu[] = {
    {"EXIT", DiagExitMenus, None()},
    {"OPERATOR_ADJUSTMENTS", DiagItemDefault, Page(DIAG_PG_OPERATOR_ADJUSTMENTS)},
    {"AUDITS", DiagItemDefault, Page(DIAG_PG_AUDITS)},
    {"PROJECTOR_MENU", DiagItemDefault, Page(DIAG_PG_PROJECTOR_MENU), DIAG_FLAG_PROJECTOR},
    {"ONLINE_MENU", DiagItemDefault, Page(DIAG_PG_ONLINE_MENU), kOnline},
    {"CONTROLLER_CALIBRATION", DiagCalibrationItem, None()},
    {"RESET_MENU", DiagItemDefault, Page(DIAG_PG_RESET1)},
    {"SYSTEM_INFORMATION_MENU", DiagItemDefault, Page(DIAG_PG_SYSTEM_INFORMATION)},
    {"SYSTEM_TESTS_MENU", DiagItemDefault, Page(DIAG_PG_SYSTEM_TESTS)},
    {"VIEW_LOG", DiagItemDefault, Page(DIAG_PG_VIEW_LOG)},
    {"COLLECTIONS", DiagItemDefault, Page(DIAG_PG_COLLECTIONS), kColl, kNoColl},
};

// With kNoCoins set, the coin and payout pages lose their rows here, which are the only rows that
// lead to them. SET_CLOCK needs its own flag to appear.
const DiagItemDef kOperatorAdjustments[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_MAIN_MENU)},
    {"TICKET_ADJUSTMENTS", DiagItemDefault, Page(DIAG_PG_TICK_ADJ)},
    {"COIN_ADJUSTMENTS", DiagItemDefault, Page(DIAG_PG_COIN_SETTINGS), 0, kNoCoins},
    {"PAYOUT_ADJ", DiagItemDefault, Page(DIAG_PG_PAYOUT_ADJ), 0, kNoCoins},
    {"VOLUME", DiagItemDefault, Page(DIAG_PG_VOLUME)},
    {"SET_CLOCK", DiagItemDefault, Page(DIAG_PG_SET_CLOCK), DIAG_FLAG_SET_CLOCK},
};

// Any one of the three kTicketsGone bits hides the five rows below EXIT. TICK_USE is the only one
// of them without kOn, so it can still be changed while that flag is clear; the others then show
// but cannot be selected.
const DiagItemDef kTickAdj[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_OPERATOR_ADJUSTMENTS)},
    {"TIX_PER_GAME", DiagTicketMultipleItem, Val(DIAG_V_TIX_PER_GAME), kFixed, kTicketsGone, kOn},
    {"TICKET_MULTIPLIER", DiagTicketMultiplierItem, Val(DIAG_V_TICKET_MULTIPLIER), 0, kTicketsGone, kOn},
    {"FIXED_TIX", DiagAdjustItem, Val(DIAG_V_FIXED_TIX), 0, kTicketsGone, kOn},
    {"OUTOFTIXSCREEN", DiagAdjustItem, Val(DIAG_V_OUTOFTIXSCREEN), 0, kTicketsGone, kOn},
    {"TICK_USE", DiagAdjustItem, Val(DIAG_V_TICK_USE), 0, kTicketsGone},
};

// With kEastAsia set the last four rows go, leaving EXIT, free play, currency type, unit value and
// coins 1 and 2. DIAG_FLAG_CURRENCY_HIDE takes away the unit value on its own.
const DiagItemDef kCoinSettings[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_OPERATOR_ADJUSTMENTS)},
    {"FREEPLAY_DIAG", DiagAdjustItem, Val(DIAG_V_FREEPLAY_DIAG)},
    {"CURRENCY_TYPE", DiagAdjustItem, Val(DIAG_V_CURRENCY_TYPE)},
    {"CURRENCY_UNIT_VALUE", DiagAdjustItem, Val(DIAG_V_CURRENCY_UNIT_VALUE), 0, DIAG_FLAG_CURRENCY_HIDE},
    {"COIN_1_VAL", DiagAdjustItem, Val(DIAG_V_COIN_1_VAL)},
    {"COIN_2_VAL", DiagAdjustItem, Val(DIAG_V_COIN_2_VAL)},
    {"COIN_3_VAL", DiagAdjustItem, Val(DIAG_V_COIN_3_VAL), 0, kEastAsia},
    {"MAXIMUM_CREDITS", DiagAdjustItem, Val(DIAG_V_MAXIMUM_CREDITS), 0, kEastAsia},
    {"BONUS_AWARD", DiagAdjustItem, Val(DIAG_V_BONUS_AWARD), 0, kEastAsia},
    {"UNITS_FOR_BONUS", DiagAdjustItem, Val(DIAG_V_UNITS_FOR_BONUS), 0, kEastAsia},
};

// With kOn and kFixed both set, MIN_TIX is hidden, while the zone prizes and TARG_PAYOUT_PCT stay
// visible but disabled. START_COST and RESET_PAYOUT do not depend on kOn. BONUS_MULT spells out
// bits 14 and 15 in its hiding mask because kTicketsGone also holds bit 16, the one it needs in
// order to show.
const DiagItemDef kPayoutAdj[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_OPERATOR_ADJUSTMENTS)},
    {"START_COST", DiagStartCostItem, Val(DIAG_V_START_COST), 0, kTicketsGone},
    {"TICK_VALUE", DiagTickValueItem, Val(DIAG_V_TICK_VALUE), 0, kTicketsGone, kOn},
    {"ZONETHREE_PRIZE", DiagTicketMultipleItem, Val(DIAG_V_ZONETHREE_PRIZE), 0, kTicketsGone, kOn, kFixed},
    {"ZONETWO_PRIZE", DiagTicketMultipleItem, Val(DIAG_V_ZONETWO_PRIZE), 0, kTicketsGone, kOn, kFixed},
    {"ZONEONE_PRIZE", DiagTicketMultipleItem, Val(DIAG_V_ZONEONE_PRIZE), 0, kTicketsGone, kOn, kFixed},
    {"MIN_TIX", DiagTicketMultipleItem, Val(DIAG_V_MIN_TIX), 0, kFixed | kTicketsGone, kOn},
    {"TARG_PAYOUT_PCT", DiagTargetPayoutItem, Val(DIAG_V_TARG_PAYOUT_PCT), 0, kTicketsGone, kOn, kFixed},
    // Bit 16 is set by nothing: the item is never shown.
    {"BONUS_MULT", DiagAdjustItem, Val(DIAG_V_BONUS_MULT), DIAG_FLAG_TICKETS_16,
     DIAG_FLAG_TICKETS_14 | DIAG_FLAG_TICKETS_15, kOn, kFixed},
    {"RESET_PAYOUT", DiagResetItem, Num(DIAG_RESET_PAYOUT), 0, kTicketsGone},
};

// No masks here, so the flag word changes nothing on this page. The bounds and the way a volume is
// shown come from the descriptor's kind, not from the row.
const DiagItemDef kVolume[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_OPERATOR_ADJUSTMENTS)},
    {"GAME_VOLUME", DiagAdjustItem, Val(DIAG_V_GAME_VOLUME)},
    {"ATTRACT_VOLUME", DiagAdjustItem, Val(DIAG_V_ATTRACT_VOLUME)},
    {"MINIMUM_VOLUME", DiagAdjustItem, Val(DIAG_V_MINIMUM_VOLUME)},
    {"ATTRACT_SOUNDS", DiagAdjustItem, Val(DIAG_V_ATTRACT_SOUNDS)},
};

// The page has no other row and no hook, so what sets it apart from a plain page is the handler on
// EXIT. Putting DiagItemDefault there would leave a bare exit. Other pages with a single EXIT row
// are built the same way.
const DiagItemDef kSetClock[] = {{"EXIT", DiagSetClockItem, Page(DIAG_PG_OPERATOR_ADJUSTMENTS)}};
// No row in these tables targets this page, so it has to be entered from code; its exit still
// leads to the main menu.
const DiagItemDef kCountryCode[] = {{"EXIT", DiagCountryCodeItem, Page(DIAG_PG_MAIN_MENU)}};

// A plain index page without masks. The counters themselves sit one level down, and for game
// audits two levels down.
const DiagItemDef kAudits[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_MAIN_MENU)},
    {"GENERAL_AUDITS", DiagItemDefault, Page(DIAG_PG_GENERAL_AUDITS)},
    {"GAME_AUDITS", DiagItemDefault, Page(DIAG_PG_GAME_AUD)},
    {"TICK_AUD", DiagItemDefault, Page(DIAG_PG_TICK_AUD)},
    {"SYSTEM_AUDITS", DiagItemDefault, Page(DIAG_PG_SYSTEM_AUDITS)},
    {"COIN_AUDITS", DiagItemDefault, Page(DIAG_PG_COIN_AUDITS)},
};

// A row finds its counter through the value id: DIAG_V_PLAYER_STARTS leads to the PLAYER_STARTS
// descriptor, which reads AUD_PLAYER_STARTS. EXIT goes through DiagAuditsExit here and on the
// system, coin and ticket audit pages, so keep that handler when copying one of them.
const DiagItemDef kGeneralAudits[] = {
    {"EXIT", DiagAuditsExit, Page(DIAG_PG_AUDITS)},
    {"", DiagAuditItem, Val(DIAG_V_PLAYER_STARTS)},
    {"", DiagAuditItem, Val(DIAG_V_PLAYER_CONTINUES)},
    {"", DiagAuditItem, Val(DIAG_V_PLAYER_CONTINUES_OFFERED)},
    {"", DiagAuditItem, Val(DIAG_V_GAMES_STARTED)},
    {"", DiagAuditItem, Val(DIAG_V_GAMES_ENDED_NW)},
    {"", DiagAuditItem, Val(DIAG_V_GAMES_ENDED_W)},
    {"", DiagAuditItem, Val(DIAG_V_AVERAGE_GAME_TIME_P)},
};

// The two times have descriptors of the duration kind, the other rows plain numbers. kEastAsia
// hides the last two.
const DiagItemDef kSystemAudits[] = {
    {"EXIT", DiagAuditsExit, Page(DIAG_PG_AUDITS)},
    {"", DiagAuditItem, Val(DIAG_V_PLAY_TIME)},
    {"", DiagAuditItem, Val(DIAG_V_UP_TIME)},
    {"", DiagAuditItem, Val(DIAG_V_WATCHDOGS)},
    {"", DiagAuditItem, Val(DIAG_V_EXCEPTIONS), 0, kEastAsia},
    {"", DiagAuditItem, Val(DIAG_V_BAD_TRAPS), 0, kEastAsia},
};

// These six descriptors read the coin source, DIAG_SRC_COIN, and are shown as money, the count and
// the service credits included. kEastAsia hides the third coin and the bonus, as it does in
// kCoinSettings; keep the two tables in step.
const DiagItemDef kCoinAudits[] = {
    {"EXIT", DiagAuditsExit, Page(DIAG_PG_AUDITS)},
    {"", DiagAuditItem, Val(DIAG_V_TOTAL_COIN_1)},
    {"", DiagAuditItem, Val(DIAG_V_TOTAL_COIN_2)},
    {"", DiagAuditItem, Val(DIAG_V_TOTAL_COIN_3), 0, kEastAsia},
    {"", DiagAuditItem, Val(DIAG_V_BONUS_COINS), 0, kEastAsia},
    {"", DiagAuditItem, Val(DIAG_V_LIFETIME_COIN_COUNT)},
    {"", DiagAuditItem, Val(DIAG_V_SERVICE_CREDITS)},
};

// CURR_TIX_OWED is the odd one out: its descriptor reads the coin source, while the other eight
// read the audit source. No row has a ticket mask, so the history stays visible when the ticket
// adjustments are hidden.
const DiagItemDef kTickAud[] = {
    {"EXIT", DiagAuditsExit, Page(DIAG_PG_AUDITS)},
    {"", DiagAuditItem, Val(DIAG_V_LIFETIME_TIX_PAID)},
    {"", DiagAuditItem, Val(DIAG_V_CURR_TIX_OWED)},
    {"", DiagAuditItem, Val(DIAG_V_TIX_PAID_OVER_HIST)},
    {"", DiagAuditItem, Val(DIAG_V_GAMES_COMPLETED)},
    {"", DiagAuditItem, Val(DIAG_V_PCT_PAID)},
    {"", DiagAuditItem, Val(DIAG_V_AVE_TIX_PAID)},
    {"", DiagAuditItem, Val(DIAG_V_AVE_DIFF)},
    {"", DiagAuditItem, Val(DIAG_V_AVE_HIGHEST_STACK)},
    {"", DiagAuditItem, Val(DIAG_V_AVE_BLOCKS_GIVEN)},
};

// Only a step in between: both rows open pages that hold a single EXIT leading back here.
const DiagItemDef kGameAud[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_AUDITS)},
    {"GAMEPLAY_BY_DIFF", DiagItemDefault, Page(DIAG_PG_GAMEPLAY_BY_DIFF)},
    {"GAMEPLAY_BY_STACK", DiagItemDefault, Page(DIAG_PG_STACK_AUD)},
};
// Its page is the only one in kPages that gives a key, HIST_OF_LAST, as its second text.
const DiagItemDef kDiffExit[] = {{"EXIT", DiagGameplayByDiff, Page(DIAG_PG_GAME_AUD)}};
const DiagItemDef kStackExit[] = {{"EXIT", DiagGameplayByStack, Page(DIAG_PG_GAME_AUD)}};

// One handler serves all the rows and tells them apart by number. Even EXIT is a number here and
// not a page, so leaving the page is up to DiagProjectorItem. ON_TIME shows only while
// DIAG_FLAG_OFF_TIME_SET is set.
const DiagItemDef kProjectorMenu[] = {
    {"EXIT", DiagProjectorItem, Num(DIAG_PROJ_EXIT)},
    {"BRIGHTNESS", DiagProjectorItem, Num(DIAG_PROJ_BRIGHTNESS)},
    {"CONTRAST", DiagProjectorItem, Num(DIAG_PROJ_CONTRAST)},
    {"VERTICAL_KEYSTONE", DiagProjectorItem, Num(DIAG_PROJ_KEYSTONE)},
    {"LAMP_SAVING_MODE", DiagProjectorItem, Num(DIAG_PROJ_LAMP_SAVING)},
    {"OFF_TIME", DiagProjectorItem, Num(DIAG_PROJ_OFF_TIME)},
    {"ON_TIME", DiagProjectorItem, Num(DIAG_PROJ_ON_TIME), DIAG_FLAG_OFF_TIME_SET},
    {"LAMP_HOURS", DiagProjectorItem, Num(DIAG_PROJ_LAMP_HOURS)},
    {"ERROR_STATUS", DiagProjectorItem, Num(DIAG_PROJ_ERROR_STATUS)},
};

// Only SHOW_ADS has a mask. The page as a whole depends on kOnline through the main menu row that
// opens it, not through its own rows.
const DiagItemDef kOnlineMenu[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_MAIN_MENU)},
    {"WIFI_MENU", DiagItemDefault, Page(DIAG_PG_WIFI_MENU)},
    {"TEST_CONN", DiagItemDefault, Page(DIAG_PG_TEST_CONN)},
    {"CONN_DETAILS", DiagItemDefault, Page(DIAG_PG_CONN_DETAILS)},
    {"CELL_DETAILS", DiagItemDefault, Page(DIAG_PG_CELL_DETAILS)},
    {"SHOW_ADS", DiagItemDefault, Page(DIAG_PG_SHOW_ADS), kColl},
    {"ONLINE_DBG_MENU", DiagItemDefault, Page(DIAG_PG_ONLINE_DBG_MENU)},
    {"GAME_UPDATES", DiagItemDefault, Page(DIAG_PG_CHECK_4_UPDATES)},
};
const DiagItemDef kWifiMenu[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_ONLINE_MENU)},
    {"WIFI_DETAILS", DiagItemDefault, Page(DIAG_PG_WIFI_DETAILS)},
    {"WIFI_SETUP", DiagItemDefault, Page(DIAG_PG_WIFI_SETUP)},
};
// Belongs to the WIFI_SETUP page. The single row is handled by WifiSetupItem, not by a plain exit,
// so the setup hangs on it.
const DiagItemDef kWifiExit[] = {{"EXIT", WifiSetupItem, Page(DIAG_PG_WIFI_MENU)}};
const DiagItemDef kWifiDetails[] = {{"EXIT", WifiDetailsExit, Page(DIAG_PG_WIFI_MENU)}};
// This row and those of the details and ads pages below each name their own exit handler.
// Replacing one with DiagItemDefault would still lead back but would skip that page's own code.
const DiagItemDef kTestConn[] = {{"EXIT", ConnTestExit, Page(DIAG_PG_ONLINE_MENU)}};
const DiagItemDef kConnDetails[] = {{"EXIT", OnlineConnDetailsExit, Page(DIAG_PG_ONLINE_MENU)}};
const DiagItemDef kCellDetails[] = {{"EXIT", OnlineCellDetailsExit, Page(DIAG_PG_ONLINE_MENU)}};
const DiagItemDef kShowAds[] = {{"EXIT", OnlineAdsExit, Page(DIAG_PG_ONLINE_MENU)}};
const DiagItemDef kOnlineDbgMenu[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_ONLINE_MENU)},
    {"VIEW_ONLINE_DBG_DETAILS", DiagItemDefault, Page(DIAG_PG_VIEW_ONLINE_DBG_DETAILS)},
    {"ONLINE_DBG_TASKS_MENU", DiagItemDefault, Page(DIAG_PG_ONLINE_DBG_TASKS)},
};
// The five pages listed here all return to this one, so moving a row to another menu means
// changing its page's EXIT target too. The coin message row is hidden by kNoColl.
const DiagItemDef kDbgDetails[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_ONLINE_DBG_MENU)},
    {"SERVER_DETAILS", DiagItemDefault, Page(DIAG_PG_SERVER_DETAILS)},
    {"CERT_DETAILS", DiagItemDefault, Page(DIAG_PG_CERT_DETAILS)},
    {"MESSAGE_DETAILS", DiagItemDefault, Page(DIAG_PG_ONLINE_MSG_DETAILS)},
    {"QUERY_CACHE_DETAILS", DiagItemDefault, Page(DIAG_PG_QUERY_CACHE_DETAILS)},
    {"SHOW_COIN_MESS", DiagItemDefault, Page(DIAG_PG_SHOW_COIN_MESS), 0, kNoColl},
};
// REF_SERVER_INFO has no target, so it opens no page and leaves the work to its handler.
const DiagItemDef kServerDetails[] = {
    {"EXIT", OnlineServerDetailsExit, Page(DIAG_PG_VIEW_ONLINE_DBG_DETAILS)},
    {"REF_SERVER_INFO", OnlineRefreshServersItem, None()},
};
const DiagItemDef kCertDetails[] = {{"EXIT", OnlineCertDetailsExit, Page(DIAG_PG_VIEW_ONLINE_DBG_DETAILS)}};
const DiagItemDef kMsgDetails[] = {{"EXIT", OnlineMsgDetailsExit, Page(DIAG_PG_VIEW_ONLINE_DBG_DETAILS)}};
const DiagItemDef kQueryDetails[] = {{"EXIT", OnlineQueryStatsExit, Page(DIAG_PG_VIEW_ONLINE_DBG_DETAILS)}};
const DiagItemDef kCoinMess[] = {{"EXIT", OnlineCoinAuditExit, Page(DIAG_PG_VIEW_ONLINE_DBG_DETAILS)}};
// Three of these rows lead to a NO and YES page before anything is done; ONLINE_ADJ opens ordinary
// adjustments. kNoColl removes all but EXIT and the cache purge.
const DiagItemDef kDbgTasks[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_ONLINE_DBG_MENU)},
    {"GET_ADS", DiagItemDefault, Page(DIAG_PG_SURE_ADS), 0, kNoColl},
    {"GET_AD_GFX", DiagItemDefault, Page(DIAG_PG_SURE_AD_FILES), 0, kNoColl},
    {"ONLINE_ADJ", DiagItemDefault, Page(DIAG_PG_ONLINE_ADJ), 0, kNoColl},
    {"PURGE_QUERY_CACHE", DiagItemDefault, Page(DIAG_PG_CACHE_PURGE_CONFIRM)},
};
// NO has the default handler and merely goes back. YES has the handler that does the work, and
// both answers return to the same menu.
const DiagItemDef kSureAds[] = {
    {"NO", DiagItemDefault, Page(DIAG_PG_ONLINE_DBG_TASKS)},
    {"YES", OnlineGetAdsYes, Page(DIAG_PG_ONLINE_DBG_TASKS)},
};
// Shows the same SURE title as the page before it. It is a page of its own because YES needs a
// different handler.
const DiagItemDef kSureAdFiles[] = {
    {"NO", DiagItemDefault, Page(DIAG_PG_ONLINE_DBG_TASKS)},
    {"YES", OnlineGetAdFilesYes, Page(DIAG_PG_ONLINE_DBG_TASKS)},
};
const DiagItemDef kPurgeConfirm[] = {
    {"NO", DiagItemDefault, Page(DIAG_PG_ONLINE_DBG_TASKS)},
    {"YES", OnlinePurgeCacheYes, Page(DIAG_PG_ONLINE_DBG_TASKS)},
};
// Both are ordinary adjustments, but REG_PROMPT is stored under an id with the DIAG_ADJ prefix,
// unlike the other descriptors.
const DiagItemDef kOnlineAdj[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_ONLINE_DBG_TASKS)},
    {"REG_PROMPT", DiagAdjustItem, Val(DIAG_V_REG_PROMPT)},
    {"GAME_UPDATE_HR", DiagAdjustItem, Val(DIAG_V_GAME_UPDATE_HR)},
};
// YES differs from the other confirm pages: it has the default handler and opens
// GAME_UPDATE_COMPL, whose EXIT row brings in GameUpdateExit.
const DiagItemDef kCheckUpdates[] = {
    {"NO", DiagItemDefault, Page(DIAG_PG_ONLINE_MENU)},
    {"YES", DiagItemDefault, Page(DIAG_PG_GAME_UPDATE_COMPL)},
};
const DiagItemDef kUpdateDone[] = {{"EXIT", GameUpdateExit, Page(DIAG_PG_ONLINE_MENU)}};

// The number, not the label, selects what DiagResetItem does, and the two do not run in step:
// RESET2 passes 4 and RESET5 passes 0. The same handler serves RESET_PAYOUT on the payout page.
// RESET_TIX is hidden by bit 14 alone, not by all of kTicketsGone.
const DiagItemDef kReset1[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_MAIN_MENU)},
    {"RESET2", DiagResetItem, Num(4)},
    {"RESET4", DiagResetItem, Num(1)},
    {"RESET_TIX", DiagResetItem, Num(2), 0, DIAG_FLAG_TICKETS_14},
    {"RESET5", DiagResetItem, Num(0)},
    {"RESET6", DiagResetItem, Num(3)},
    {"RESET7", DiagResetItem, Num(8)},
};

// The version rows of VERSIONS are shown but never enabled: the cursor passes them by.
const DiagItemDef kSystemInformation[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_MAIN_MENU)},
    {"VERSION_LIST", DiagItemDefault, Page(DIAG_PG_VERSIONS)},
    {"DIPSWITCH_SETTINGS", DiagDipSwitchItem, None()},
    {"TELEMETRY_STATS", DiagItemDefault, Page(DIAG_PG_TELEMETRY_DATA), kOnline},
    {"SWITCH_TELEMETRY", DiagItemDefault, Page(DIAG_PG_SWITCH_TELEMETRY_DATA)},
};
// The numbers pick the version to show and have gaps: SOUND is 0, SOFTWARE 4 and DNIO 15. The
// three zeros only fill the places before the fourth mask, where DIAG_MASK_ALL keeps the row from
// being enabled.
const DiagItemDef kVersions[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_SYSTEM_INFORMATION)},
    {"SOUND", DiagVersionItem, Num(0), 0, 0, 0, DIAG_MASK_ALL},
    {"JAMMA", DiagVersionItem, Num(1), 0, 0, 0, DIAG_MASK_ALL},
    {"TALLEX", DiagVersionItem, Num(9), 0, 0, 0, DIAG_MASK_ALL},
    {"SOFTWARE", DiagVersionItem, Num(4), 0, 0, 0, DIAG_MASK_ALL},
    {"LINUX_KERNEL", DiagVersionItem, Num(10), 0, 0, 0, DIAG_MASK_ALL},
    {"PROCESSOR", DiagVersionItem, Num(11), 0, 0, 0, DIAG_MASK_ALL},
    {"BIOS", DiagVersionItem, Num(12), 0, 0, 0, DIAG_MASK_ALL},
    {"MEMORY", DiagVersionItem, Num(13), 0, 0, 0, DIAG_MASK_ALL},
    {"DNIO", DiagVersionItem, Num(15), 0, 0, 0, DIAG_MASK_ALL},
};
const DiagItemDef kTelemetryExit[] = {{"EXIT", DiagTelemetryItem, Page(DIAG_PG_SYSTEM_INFORMATION)}};
// Unlike TELEMETRY_DATA, this page can be reached without kOnline.
const DiagItemDef kSwitchTelemetryExit[] = {
    {"EXIT", DiagSwitchTelemetryItem, Page(DIAG_PG_SYSTEM_INFORMATION)}};

// The test rows have no target. The ticket and coin meter tests act at once and stay on this page;
// the switch, lamp and watchdog tests take the screen and come back by naming DIAG_PG_SYSTEM_TESTS
// themselves, so that id is fixed in their code as well.
const DiagItemDef kSystemTests[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_MAIN_MENU)},
    {"TICKET_DISPENSER_TEST", DiagTicketTestItem, None()},
    {"ONLINE_TESTS_MENU", DiagItemDefault, Page(DIAG_PG_ONLINE_TESTS_MENU), kOnline},
    {"SWITCH_TEST", DiagSwitchTestItem, None()},
    {"SCREEN_TESTS", DiagItemDefault, Page(DIAG_PG_SCREEN_TESTS)},
    {"SOUND_TEST", DiagItemDefault, Page(DIAG_PG_SND_TEST1)},
    {"FILE_TEST", DiagFileTestItem, None()},
    {"COIN_METER_TEST", DiagCoinMeterTestItem, None(), 0, kNoCoins},
    {"CABINET_LAMPS_TEST", DiagLampsTestItem, None()},
    {"WATCHDOG_TEST", DiagWatchdogTestItem, None()},
};
// Both tests repeat the kOnline mask of the row that opens this page; with the flag clear only
// EXIT would be left.
const DiagItemDef kOnlineTests[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_SYSTEM_TESTS)},
    {"ETH_PORT_TEST", DiagItemDefault, Page(DIAG_PG_CONN_LOOPBACK_TEST), kOnline},
    {"CARD_TEST", DiagItemDefault, Page(DIAG_PG_CARD_TEST), kOnline},
};
// RUN_TEST opens the progress page, and that is what brings in the test. EXIT there goes to
// ONLINE_TESTS_MENU, past this page, so running the test again means coming in through
// ETH_PORT_TEST.
const DiagItemDef kLoopback[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_ONLINE_TESTS_MENU)},
    {"RUN_TEST", DiagItemDefault, Page(DIAG_PG_ETH_TEST_PROGRESS)},
};
const DiagItemDef kEthTest[] = {{"EXIT", EthTestExit, Page(DIAG_PG_ONLINE_TESTS_MENU)}};
const DiagItemDef kCardTest[] = {{"EXIT", CardTestExit, Page(DIAG_PG_ONLINE_TESTS_MENU)}};

// These numbers must match the enum in diag_tests.cpp: 0 the pattern, 1 the grid, 2 the six colour
// screens. Nothing checks this at compile time; a number outside the three makes ScreenTestStart
// put the page's functions back without a test.
const DiagItemDef kScreenTests[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_SYSTEM_TESTS)},
    {"COLOR_ADJUSTMENT", DiagScreenTestItem, Num(0)},
    {"SCREEN_ADJUSTMENT", DiagScreenTestItem, Num(1)},
    {"COLOR_SCREENS", DiagScreenTestItem, Num(2)},
};

// The handler passes the alias to the sound player as a string, so a new test sound needs only a
// row here. Moving the cursor off a row stops the sound.
const DiagItemDef kSoundTest[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_SYSTEM_TESTS)},
    {"STREAM_SND", DiagSoundTestItem, Alias("snd_seltune")},
    {"SND_FX", DiagSoundTestItem, Alias("snd_fx")},
    {"SND_TEST4", DiagSoundTestItem, Alias("snd_speech")},
    {"SND_TEST5", DiagSoundTestItem, Alias("snd_sine100")},
    {"SND_TEST6", DiagSoundTestItem, Alias("snd_sine1k")},
};

const DiagItemDef kViewLog[] = {{"EXIT", DiagViewLogItem, Page(DIAG_PG_MAIN_MENU)}};

// SEND_COLL_MSG has both a handler of its own and a page target, the NO and YES prompt, so
// CollectionItem has its say before the prompt opens.
const DiagItemDef kCollections[] = {
    {"EXIT", DiagItemDefault, Page(DIAG_PG_MAIN_MENU)},
    {"SEND_COLL_MSG", CollectionItem, Page(DIAG_PG_COLL_MESG_PROMPT)},
    {"SHOW_TALLEX_FEE_DETAILS", DiagItemDefault, Page(DIAG_PG_TALLEX_FEE_DETAILS)},
};
// The sending hangs on YES alone; both answers return to COLLECTIONS.
const DiagItemDef kCollPrompt[] = {
    {"NO", DiagItemDefault, Page(DIAG_PG_COLLECTIONS)},
    {"YES", CollectionConfirmYes, Page(DIAG_PG_COLLECTIONS)},
};
const DiagItemDef kCollExit[] = {{"EXIT", FeeDetailsExit, Page(DIAG_PG_COLLECTIONS)}};

// Expands to two initialisers, the rows and their count, so kVolume becomes kVolume, 5. It needs a
// real array: given a pointer it would compile and yield a wrong count.
#define DIAG_ITEMS_OF(a) a, int(sizeof(a) / sizeof(a[0]))

// An entry gives the id, the title key, a second text key, the hook or nullptr, then the rows and
// their count. The id identifies a page, not the title: two pages share the title SURE. A new page
// needs its id, its row array and an entry here.
const DiagPageDef kPages[] = {
    {DIAG_PG_MAIN_MENU, "MAIN_MENU", "", DiagHideRegionPages, DIAG_ITEMS_OF(kMainMenu)},
    {DIAG_PG_OPERATOR_ADJUSTMENTS, "OPERATOR_ADJUSTMENTS", "", DiagHideRegionPages,
     DIAG_ITEMS_OF(kOperatorAdjustments)},
    {DIAG_PG_TICK_ADJ, "TICK_ADJ", "", DiagTicketFlags, DIAG_ITEMS_OF(kTickAdj)},
    {DIAG_PG_COIN_SETTINGS, "COIN_SETTINGS", "", nullptr, DIAG_ITEMS_OF(kCoinSettings)},
    {DIAG_PG_PAYOUT_ADJ, "PAYOUT_ADJ", "", DiagPayoutHook, DIAG_ITEMS_OF(kPayoutAdj)},
    {DIAG_PG_VOLUME, "VOLUME", "", nullptr, DIAG_ITEMS_OF(kVolume)},
    {DIAG_PG_SET_CLOCK, "SET_CLOCK", "", nullptr, DIAG_ITEMS_OF(kSetClock)},
    {DIAG_PG_COUNTRY_CODE_INPUT, "COUNTRY_CODE_INPUT", "", nullptr, DIAG_ITEMS_OF(kCountryCode)},
    {DIAG_PG_AUDITS, "AUDITS", "", nullptr, DIAG_ITEMS_OF(kAudits)},
    {DIAG_PG_GENERAL_AUDITS, "GENERAL_AUDITS", "", nullptr, DIAG_ITEMS_OF(kGeneralAudits)},
    {DIAG_PG_SYSTEM_AUDITS, "SYSTEM_AUDITS", "", nullptr, DIAG_ITEMS_OF(kSystemAudits)},
    {DIAG_PG_COIN_AUDITS, "COIN_AUDITS", "", nullptr, DIAG_ITEMS_OF(kCoinAudits)},
    {DIAG_PG_TICK_AUD, "TICK_AUD", "", nullptr, DIAG_ITEMS_OF(kTickAud)},
    {DIAG_PG_GAME_AUD, "GAME_AUD", "", nullptr, DIAG_ITEMS_OF(kGameAud)},
    {DIAG_PG_GAMEPLAY_BY_DIFF, "GAMEPLAY_BY_DIFF", "HIST_OF_LAST", nullptr, DIAG_ITEMS_OF(kDiffExit)},
    {DIAG_PG_STACK_AUD, "STACK_AUD", "", nullptr, DIAG_ITEMS_OF(kStackExit)},
    {DIAG_PG_PROJECTOR_MENU, "PROJECTOR_MENU", "", DiagProjectorFlags, DIAG_ITEMS_OF(kProjectorMenu)},
    {DIAG_PG_ONLINE_MENU, "ONLINE_MENU", "", nullptr, DIAG_ITEMS_OF(kOnlineMenu)},
    {DIAG_PG_WIFI_MENU, "WIFI_MENU", "", nullptr, DIAG_ITEMS_OF(kWifiMenu)},
    {DIAG_PG_WIFI_DETAILS, "WIFI_DETAILS", "", nullptr, DIAG_ITEMS_OF(kWifiDetails)},
    {DIAG_PG_WIFI_SETUP, "WIFI_SETUP", "", nullptr, DIAG_ITEMS_OF(kWifiExit)},
    {DIAG_PG_TEST_CONN, "TEST_CONN", "", nullptr, DIAG_ITEMS_OF(kTestConn)},
    {DIAG_PG_CONN_DETAILS, "CONN_DETAILS", "", nullptr, DIAG_ITEMS_OF(kConnDetails)},
    {DIAG_PG_CELL_DETAILS, "CELL_DETAILS", "", nullptr, DIAG_ITEMS_OF(kCellDetails)},
    {DIAG_PG_SHOW_ADS, "SHOW_ADS", "", nullptr, DIAG_ITEMS_OF(kShowAds)},
    {DIAG_PG_ONLINE_DBG_MENU, "ONLINE_DBG_MENU", "", nullptr, DIAG_ITEMS_OF(kOnlineDbgMenu)},
    {DIAG_PG_VIEW_ONLINE_DBG_DETAILS, "VIEW_ONLINE_DBG_DETAILS", "", nullptr, DIAG_ITEMS_OF(kDbgDetails)},
    {DIAG_PG_SERVER_DETAILS, "SERVER_DETAILS", "", nullptr, DIAG_ITEMS_OF(kServerDetails)},
    {DIAG_PG_CERT_DETAILS, "CERT_DETAILS", "", nullptr, DIAG_ITEMS_OF(kCertDetails)},
    {DIAG_PG_ONLINE_MSG_DETAILS, "ONLINE_MSG_DETAILS", "", nullptr, DIAG_ITEMS_OF(kMsgDetails)},
    {DIAG_PG_QUERY_CACHE_DETAILS, "QUERY_CACHE_DETAILS", "", nullptr, DIAG_ITEMS_OF(kQueryDetails)},
    {DIAG_PG_SHOW_COIN_MESS, "SHOW_COIN_MESS", "", nullptr, DIAG_ITEMS_OF(kCoinMess)},
    {DIAG_PG_ONLINE_DBG_TASKS, "ONLINE_DBG_TASKS", "", nullptr, DIAG_ITEMS_OF(kDbgTasks)},
    {DIAG_PG_SURE_ADS, "SURE", "", nullptr, DIAG_ITEMS_OF(kSureAds)},
    {DIAG_PG_SURE_AD_FILES, "SURE", "", nullptr, DIAG_ITEMS_OF(kSureAdFiles)},
    {DIAG_PG_ONLINE_ADJ, "ONLINE_ADJ", "", nullptr, DIAG_ITEMS_OF(kOnlineAdj)},
    {DIAG_PG_CACHE_PURGE_CONFIRM, "CACHE_PURGE_CONFIRM", "", nullptr, DIAG_ITEMS_OF(kPurgeConfirm)},
    {DIAG_PG_CHECK_4_UPDATES, "CHECK_4_UPDATES", "", nullptr, DIAG_ITEMS_OF(kCheckUpdates)},
    {DIAG_PG_GAME_UPDATE_COMPL, "GAME_UPDATE_COMPL", "", nullptr, DIAG_ITEMS_OF(kUpdateDone)},
    {DIAG_PG_RESET1, "RESET1", "", nullptr, DIAG_ITEMS_OF(kReset1)},
    {DIAG_PG_SYSTEM_INFORMATION, "SYSTEM_INFORMATION", "", nullptr, DIAG_ITEMS_OF(kSystemInformation)},
    {DIAG_PG_VERSIONS, "VERSIONS", "", nullptr, DIAG_ITEMS_OF(kVersions)},
    {DIAG_PG_TELEMETRY_DATA, "TELEMETRY_DATA", "", nullptr, DIAG_ITEMS_OF(kTelemetryExit)},
    {DIAG_PG_SWITCH_TELEMETRY_DATA, "SWITCH_TELEMETRY_DATA", "", nullptr, DIAG_ITEMS_OF(kSwitchTelemetryExit)},
    {DIAG_PG_SYSTEM_TESTS, "SYSTEM_TESTS", "", DiagHideRegionPages, DIAG_ITEMS_OF(kSystemTests)},
    {DIAG_PG_ONLINE_TESTS_MENU, "ONLINE_TESTS_MENU", "", nullptr, DIAG_ITEMS_OF(kOnlineTests)},
    {DIAG_PG_CONN_LOOPBACK_TEST, "CONN_LOOPBACK_TEST", "", nullptr, DIAG_ITEMS_OF(kLoopback)},
    {DIAG_PG_ETH_TEST_PROGRESS, "ETH_TEST_PROGRESS", "", nullptr, DIAG_ITEMS_OF(kEthTest)},
    {DIAG_PG_CARD_TEST, "CARD_TEST", "", nullptr, DIAG_ITEMS_OF(kCardTest)},
    {DIAG_PG_SCREEN_TESTS, "SCREEN_TESTS", "", nullptr, DIAG_ITEMS_OF(kScreenTests)},
    {DIAG_PG_SND_TEST1, "SND_TEST1", "", nullptr, DIAG_ITEMS_OF(kSoundTest)},
    {DIAG_PG_VIEW_LOG, "VIEW_LOG", "", nullptr, DIAG_ITEMS_OF(kViewLog)},
    {DIAG_PG_COLLECTIONS, "COLLECTIONS", "", nullptr, DIAG_ITEMS_OF(kCollections)},
    {DIAG_PG_COLL_MESG_PROMPT, "COLL_MESG_PROMPT", "", nullptr, DIAG_ITEMS_OF(kCollPrompt)},
    {DIAG_PG_TALLEX_FEE_DETAILS, "TALLEX_FEE_DETAILS", "", nullptr, DIAG_ITEMS_OF(kCollExit)},
};
// Catches a page id added without a definition, or the reverse. It compares counts only, so one
// page entered twice and another left out would still compile.
static_assert(sizeof(kPages) / sizeof(kPages[0]) == DIAG_PAGE_COUNT, "one definition a page");

// The value descriptors: adjustments with their help keys, then the audit counters.
const DiagValueDef kValues[DIAG_VALUE_COUNT] = {
    {"FREEPLAY_DIAG", "Freeplay_for_Games", DIAG_KIND_ON_OFF, DIAG_SRC_ADJ, ADJ_FREEPLAY_DIAG, 1},
    {"CURRENCY_TYPE", "Currency_Type", DIAG_KIND_CURRENCY, DIAG_SRC_ADJ, ADJ_CURRENCY_TYPE, 1},
    {"CURRENCY_UNIT_VALUE", "Currency_Value", DIAG_KIND_COIN_VALUE, DIAG_SRC_ADJ, ADJ_CURRENCY_UNIT_VALUE, 1},
    {"COIN_1_VAL", "Amount_Coin1", DIAG_KIND_MONEY, DIAG_SRC_ADJ, ADJ_COIN_1_VAL, 1},
    {"COIN_2_VAL", "Amount_Coin2", DIAG_KIND_MONEY, DIAG_SRC_ADJ, ADJ_COIN_2_VAL, 1},
    {"COIN_3_VAL", "Amount_Coin3", DIAG_KIND_MONEY, DIAG_SRC_ADJ, ADJ_COIN_3_VAL, 1},
    {"MAXIMUM_CREDITS", "Maximum_Credits", DIAG_KIND_MONEY, DIAG_SRC_ADJ, ADJ_MAXIMUM_CREDITS, 1},
    {"BONUS_AWARD", "Bonus_Awarded", DIAG_KIND_MONEY, DIAG_SRC_ADJ, ADJ_BONUS_AWARD, 1},
    {"UNITS_FOR_BONUS", "Group_Purchase", DIAG_KIND_MONEY, DIAG_SRC_ADJ, ADJ_UNITS_FOR_BONUS, 1},
    {"GAME_VOLUME", "Volume_Gameplay", DIAG_KIND_GAME_VOLUME, DIAG_SRC_ADJ, ADJ_GAME_VOLUME, 1},
    {"ATTRACT_VOLUME", "Volume_Attract", DIAG_KIND_ATTRACT_VOLUME, DIAG_SRC_ADJ, ADJ_ATTRACT_VOLUME, 1},
    {"MINIMUM_VOLUME", "Minimum_Volume", DIAG_KIND_MIN_VOLUME, DIAG_SRC_ADJ, ADJ_MINIMUM_VOLUME, 1},
    {"ATTRACT_SOUNDS", "Attract_Sound_Settings", DIAG_KIND_SOUNDS, DIAG_SRC_ADJ, ADJ_ATTRACT_SOUNDS, 1},
    {"REG_PROMPT", "REG_PROMPT_DESC", DIAG_KIND_ON_OFF, DIAG_SRC_ADJ, DIAG_ADJ_REG_PROMPT, 1},
    {"GAME_UPDATE_HR", "GAME_UPDATE_HR_DESC", DIAG_KIND_HOUR_RANGE, DIAG_SRC_ADJ, ADJ_GAME_UPDATE_HR, 1},
    {"TIX_PER_GAME", "TIX_PER_GAME_DESC", DIAG_KIND_NUMBER, DIAG_SRC_ADJ, ADJ_TIX_PER_GAME, 1},
    {"TICKET_MULTIPLIER", "TICKET_MULTIPLIER_DESC", DIAG_KIND_NUMBER, DIAG_SRC_ADJ, ADJ_TICKET_MULTIPLIER, 1},
    {"FIXED_TIX", "FIXED_TIX_DESC", DIAG_KIND_ON_OFF, DIAG_SRC_ADJ, ADJ_FIXED_TIX, 1},
    {"OUTOFTIXSCREEN", "OUTOFTIXSCREENDESC", DIAG_KIND_ON_OFF, DIAG_SRC_ADJ, ADJ_OUTOFTIXSCREEN, 1},
    {"TICK_USE", "TICK_USE_DESC", DIAG_KIND_ON_OFF, DIAG_SRC_ADJ, ADJ_TICK_USE, 1},
    {"START_COST", "GSTART_COST_DESC", DIAG_KIND_MONEY, DIAG_SRC_ADJ, ADJ_START_COST, 1},
    {"TICK_VALUE", "TICK_VALUE_DESC", DIAG_KIND_TICKET_VALUE, DIAG_SRC_ADJ, ADJ_TICK_VALUE, 1},
    {"ZONETHREE_PRIZE", "ZONETHREE_PRIZE_DESC", DIAG_KIND_NUMBER, DIAG_SRC_ADJ, ADJ_ZONETHREE_PRIZE, 10},
    {"ZONETWO_PRIZE", "ZONETWO_PRIZE_DESC", DIAG_KIND_NUMBER, DIAG_SRC_ADJ, ADJ_ZONETWO_PRIZE, 1},
    {"ZONEONE_PRIZE", "ZONEONE_PRIZE_DESC", DIAG_KIND_NUMBER, DIAG_SRC_ADJ, ADJ_ZONEONE_PRIZE, 1},
    {"MIN_TIX", "MIN_TIX_DESC", DIAG_KIND_NUMBER, DIAG_SRC_ADJ, ADJ_MIN_TIX, 1},
    {"TARG_PAYOUT_PCT", "TARG_PAYOUT_PCT_DESC", DIAG_KIND_NUMBER, DIAG_SRC_ADJ, ADJ_TARG_PAYOUT_PCT, 1},
    {"BONUS_MULT", "BONUS_MULT_DESC", DIAG_KIND_BONUS_MULT, DIAG_SRC_ADJ, ADJ_TARG_PAYOUT_PCT, 1},
    {"PLAYER_STARTS", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_PLAYER_STARTS, 0},
    {"PLAYER_CONTINUES", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_PLAYER_CONTINUES, 0},
    {"PLAYER_CONTINUES_OFFERED", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_PLAYER_CONTINUES_OFFERED, 0},
    {"GAMES_STARTED", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_GAMES_STARTED, 0},
    {"GAMES_ENDED_NW", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_GAMES_ENDED_NW, 0},
    {"GAMES_ENDED_W", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_GAMES_ENDED_W, 0},
    {"AVERAGE_GAME_TIME_P", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_AVERAGE_GAME_TIME_P, 0},
    {"PLAY_TIME", "", DIAG_KIND_DURATION, DIAG_SRC_AUDIT, AUD_PLAY_TIME, 0},
    {"UP_TIME", "", DIAG_KIND_DURATION, DIAG_SRC_AUDIT, AUD_UP_TIME, 0},
    {"WATCHDOGS", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_WATCHDOGS, 0},
    {"EXCEPTIONS", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_EXCEPTIONS, 0},
    {"BAD_TRAPS", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_BAD_TRAPS, 0},
    {"TOTAL_COIN_1", "", DIAG_KIND_MONEY, DIAG_SRC_COIN, AUD_COIN_TOTAL_COIN_1, 0},
    {"TOTAL_COIN_2", "", DIAG_KIND_MONEY, DIAG_SRC_COIN, AUD_COIN_TOTAL_COIN_2, 0},
    {"TOTAL_COIN_3", "", DIAG_KIND_MONEY, DIAG_SRC_COIN, AUD_COIN_TOTAL_COIN_3, 0},
    {"BONUS_COINS", "", DIAG_KIND_MONEY, DIAG_SRC_COIN, AUD_COIN_BONUS_COINS, 0},
    {"LIFETIME_COIN_COUNT", "", DIAG_KIND_MONEY, DIAG_SRC_COIN, AUD_COIN_LIFETIME_COIN_COUNT, 0},
    {"SERVICE_CREDITS", "", DIAG_KIND_MONEY, DIAG_SRC_COIN, AUD_COIN_SERVICE_CREDITS, 0},
    {"LIFETIME_TIX_PAID", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_LIFETIME_TIX_PAID, 0},
    {"CURR_TIX_OWED", "", DIAG_KIND_NUMBER, DIAG_SRC_COIN, AUD_COIN_CURR_TIX_OWED, 0},
    {"TIX_PAID_OVER_HIST", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_TIX_PAID_OVER_HIST, 0},
    {"GAMES_COMPLETED", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_GAMES_COMPLETED, 0},
    {"PCT_PAID", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_PCT_PAID, 0},
    {"AVE_TIX_PAID", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_AVE_TIX_PAID, 0},
    {"AVE_DIFF", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_AVE_DIFF, 0},
    {"AVE_HIGHEST_STACK", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_AVE_HIGHEST_STACK, 0},
    {"AVE_BLOCKS_GIVEN", "", DIAG_KIND_NUMBER, DIAG_SRC_AUDIT, AUD_AVE_BLOCKS_GIVEN, 0},
};

}  // namespace

// The count is written unconditionally, so the pointer must be valid. The table is constant and
// lives as long as the program; the caller has nothing to free.
const DiagPageDef* DiagPageDefs(int* count) {
  *count = DIAG_PAGE_COUNT;
  return kPages;
}

// No count is returned: the length is DIAG_VALUE_COUNT. Descriptors hold no DIAG_V id, so their
// position is the only link to it, and an entry put in the wrong place shifts the ones after it.
// Too many entries fail to compile, but too few leave zeroed ones at the end without an error.
// BONUS_MULT and TARG_PAYOUT_PCT share one stored adjustment, ADJ_TARG_PAYOUT_PCT, so a change to
// either shows in both.
const DiagValueDef* DiagValueDefs() { return kValues; }
