#include "engine/computer.h"

#include <algorithm>

#include "engine/fleets.h"
#include "game/generation.h"
#include "game/random.h"
#include "game/state.h"

namespace qmx {

namespace {

constexpr int kReserveMargin = 40;  // reserve = totalProduction + 40
constexpr int kSmallestAttack = 40;
constexpr int kReviewMin = 4;  // base reviewed again in 4..11 turns
constexpr int kReviewLimit = 12;
constexpr int kSweepMin = 8;  // 8..15 reconnaissance ships per sweep
constexpr int kSweepLimit = 16;
constexpr int kSweepEvery = 8;
constexpr int kFreshTurns = 2;
constexpr int kFarAway = 99;   // start of the travel-time searches
constexpr int kNoCost = 9999;  // start of the targetCost search

Player& me() { return *players[currentPlayer]; }
int16_t base() { return me().baseSystem; }

int16_t reserve() { return clamp16(long{me().totalProduction} + kReserveMargin); }

bool ownsAnySystem(int16_t player) {
  for (int i = 0; i < systemCount; ++i)
    if (systems[i]->owner == player) return true;
  return false;
}

bool isTarget(const SystemIntel& entry) { return entry.knownOwner != currentPlayer; }

}  // namespace

int16_t RandomBetween(int lo, int hi) {
  if (hi <= lo) return clamp16(lo);
  return clamp16(lo + randomDraw() % (hi - lo));
}

void ComputerTurn() {
  Player& p = me();
  if (!ownsAnySystem(currentPlayer)) return;  // its fleets still move

  if (p.baseReviewTimer > 0) {
    p.baseReviewTimer = clamp16(p.baseReviewTimer - 1);
    if (systems[base()]->owner != currentPlayer) ComputerChooseBase();
  } else {
    p.baseReviewTimer = RandomBetween(kReviewMin, kReviewLimit);
    ComputerChooseBase();
  }

  ComputerGather();
  ComputerScout();

  // At least systemCount passes, and on for as long as attacks go out: each
  // attack marks its target pending, so the loop ends. A pass that leaves
  // its target unmarked changed nothing (a strike that sends ships always
  // marks), so every pass after it would repeat it: they are skipped.
  int passes = 0;
  int16_t launched;
  do {
    const int16_t target = ComputerPickTarget();
    launched = ComputerStrike(target);
    ++passes;
    if (target < 0 || p.intel[target].pendingTurns == 0) break;
  } while (launched != 0 || passes < systemCount);
}

void ComputerChooseBase() {
  const Player& p = me();
  int targets = 0;
  for (int j = 0; j < systemCount; ++j)
    if (isTarget(p.intel[j])) ++targets;
  if (targets == 0) return;

  int best = kFarAway;
  int chosen = -1;
  for (int i = 0; i < systemCount; ++i) {
    if (p.intel[i].knownOwner != currentPlayer) continue;
    long sum = 0;
    for (int j = 0; j < systemCount; ++j)
      if (isTarget(p.intel[j])) sum += TravelTime(i, j);
    const int average = static_cast<int>(sum / targets);
    if (average < best) {
      best = average;
      chosen = i;
    }
  }
  if (chosen >= 0) me().baseSystem = static_cast<int16_t>(chosen);
}

void ComputerGather() {
  const Player& p = me();
  for (int i = 0; i < systemCount; ++i) {
    if (systems[i]->owner != currentPlayer) continue;
    const int16_t spare = clamp16(std::max(0L, long{systems[i]->garrison} - reserve()));
    const int16_t ships = RandomBetween(0, spare);  // the base draws too
    if (p.intel[i].routeSafe[base()] != 0) FleetLaunch(kDeployment, ships, static_cast<int16_t>(i), base());
  }
}

void ComputerScout() {
  if (fogOfWar == 0) return;  // everything is known: nothing to scout, no draw

  int foreign = 0;
  for (int j = 0; j < systemCount; ++j)
    if (systems[j]->owner != currentPlayer) ++foreign;
  // The sweep size is drawn every turn, also when no sweep follows.
  const int count = std::min(foreign, int{RandomBetween(kSweepMin, kSweepLimit)});
  if (count <= 0) return;
  if (gameTurn != 1 && gameTurn % kSweepEvery != 0) return;

  const int16_t from = base();
  const StarSystem& home = *systems[from];
  const SystemIntel& routes = me().intel[from];
  bool picked[kMaxSystems] = {};
  int16_t picks[kSweepLimit];
  for (int n = 0; n < count; ++n) {
    int best = kFarAway;
    int16_t pick = 0;  // when nothing qualifies, system 0
    for (int j = 0; j < systemCount; ++j) {
      if (systems[j]->owner == currentPlayer || routes.routeSafe[j] == 0 || picked[j]) continue;
      if (home.travelTime[j] < best) {
        best = home.travelTime[j];
        pick = static_cast<int16_t>(j);
      }
    }
    picked[pick] = true;
    picks[n] = pick;
  }
  for (int n = 0; n < count; ++n) FleetLaunch(kRecon, 1, from, picks[n]);
}

int16_t ComputerPickTarget() {
  const Player& p = me();
  int best = kNoCost;
  int16_t target = -1;
  for (int j = 0; j < systemCount; ++j) {
    const SystemIntel& entry = p.intel[j];
    if (!isTarget(entry) || entry.pendingTurns != 0) continue;
    if (entry.targetCost < best) {
      best = entry.targetCost;
      target = static_cast<int16_t>(j);
    }
  }
  return target;
}

int16_t ComputerStrike(int16_t target) {
  if (target < 0 || target >= systemCount) return 0;
  Player& p = me();
  SystemIntel& aim = p.intel[target];
  const int16_t from = base();

  const int16_t available = clamp16(long{systems[from]->garrison} - reserve());
  // Two and a half times the garrison seen, floored; an unknown one (-1)
  // needs the smallest attack.
  const int16_t need = clamp16(std::max(long{kSmallestAttack}, long{aim.knownGarrison} * 5 / 2));
  if (available < need) return 0;  // nothing marked: the same target comes back

  if (gameTurn - aim.lastSeenTurn >= kFreshTurns) {
    // Stale: one ship looks first, whatever routeSafe says.
    const int16_t turns = FleetLaunch(kRecon, 1, from, target);
    aim.pendingTurns = clamp16(turns + 1);
    return 0;
  }
  if (p.intel[from].routeSafe[target] == 0) return 0;

  const int16_t ships = RandomBetween(need, available);
  const int16_t turns = FleetLaunch(kAttack, ships, from, target);
  aim.pendingTurns = clamp16(turns + 1);
  return 1;
}

}  // namespace qmx
