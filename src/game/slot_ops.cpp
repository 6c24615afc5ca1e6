// The table of slot operations. Its defaults stand in while no implementation is installed: each
// answers -1 (missing), the group-list parser 0 (no groups), so a game without the gun shell
// keeps every slot disabled.
#include "core/hooks.h"
#include "game/slot.h"

namespace {

template <typename F>
struct Missing;
template <typename R, typename... A>
struct Missing<R (*)(A...)> {
  // The cast fits the code to the operation's return type, so timeoutForLevel answers -1.0.
  static R Fn(A...) { return R(SLOT_ERR_MISSING); }
};
template <typename F>
constexpr F kMissing = Missing<F>::Fn;

uint32_t NoGroups(const char*) { return 0; }

constexpr SlotOps kDefaults = {
    .tblCreate = kMissing<decltype(SlotOps::tblCreate)>,
    .tblFree = kMissing<decltype(SlotOps::tblFree)>,
    .tblClear = kMissing<decltype(SlotOps::tblClear)>,
    .clearOne = kMissing<decltype(SlotOps::clearOne)>,
    .tblClearQueue = kMissing<decltype(SlotOps::tblClearQueue)>,
    .setValue = kMissing<decltype(SlotOps::setValue)>,
    .setEnabled = kMissing<decltype(SlotOps::setEnabled)>,
    .orFlags = kMissing<decltype(SlotOps::orFlags)>,
    .clearFlags = kMissing<decltype(SlotOps::clearFlags)>,
    .setHoldTime = kMissing<decltype(SlotOps::setHoldTime)>,
    .setTimeouts = kMissing<decltype(SlotOps::setTimeouts)>,
    .timeoutForLevel = kMissing<decltype(SlotOps::timeoutForLevel)>,
    .setTimeoutByLevel = kMissing<decltype(SlotOps::setTimeoutByLevel)>,
    .parseGroupList = NoGroups,
    .queueRequest = kMissing<decltype(SlotOps::queueRequest)>,
    .requestNow = kMissing<decltype(SlotOps::requestNow)>,
    .claim = kMissing<decltype(SlotOps::claim)>,
    .release = kMissing<decltype(SlotOps::release)>,
    .cancel = kMissing<decltype(SlotOps::cancel)>,
    .getStatus = kMissing<decltype(SlotOps::getStatus)>,
    .tblUpdate = kMissing<decltype(SlotOps::tblUpdate)>,
};

SlotOps gOps = kDefaults;

}  // namespace

void GameSetSlotOps(const SlotOps* ops) {
  // The members are named one by one, so an operation added to SlotOps has to be listed here too.
  HookInstall(gOps, kDefaults, ops, &SlotOps::tblCreate, &SlotOps::tblFree, &SlotOps::tblClear,
              &SlotOps::clearOne, &SlotOps::tblClearQueue, &SlotOps::setValue,
              &SlotOps::setEnabled, &SlotOps::orFlags, &SlotOps::clearFlags,
              &SlotOps::setHoldTime, &SlotOps::setTimeouts, &SlotOps::timeoutForLevel,
              &SlotOps::setTimeoutByLevel, &SlotOps::parseGroupList, &SlotOps::queueRequest,
              &SlotOps::requestNow, &SlotOps::claim, &SlotOps::release, &SlotOps::cancel,
              &SlotOps::getStatus, &SlotOps::tblUpdate);
}

// The address stays the same across installs, so a kept pointer sees later changes.
const SlotOps* GameGetSlotOps() { return &gOps; }
