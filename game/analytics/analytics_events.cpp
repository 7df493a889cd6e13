/*
 * Builds analytics event names from a mode number and, for level events, a level index. Each
 * public function lists its names in the order road, tunnel, house, and the helpers select by
 * position, so that order is what gives modes 0, 1 and 2 their meaning.
 */
#include "game/analytics/analytics_events.h"

#include <array>
#include <cstdint>

namespace sw::game::AnalyticsEvents {
namespace {

using Names = std::array<std::string_view, 3>;

std::optional<std::string> pick(const Names& names, int mode) {
    // Both bounds are tested before the cast, since -1 converted to size_t would become a huge
    // index.
    if (mode < 0 || mode >= static_cast<int>(names.size())) return std::nullopt;
    return std::string(names[static_cast<size_t>(mode)]);
}

// 64 bits so that the largest index still appends its successor rather than wrapping.
std::optional<std::string> withLevel(const Names& names, int mode, int levelIndex) {
    auto name = pick(names, mode);
    // levelStarted(1, 4) gives "Tunnel_Construction_Level_Started_5". For a mode out of range
    // nothing is appended and the result stays empty.
    if (name) *name += std::to_string(static_cast<int64_t>(levelIndex) + 1);
    return name;
}

}  // namespace

std::optional<std::string> modeSelected(int mode) {
    return pick({Road_Construction_Mode_Selected, Tunnel_Consturction_Mode_Selected, House_Consturction_Mode_Selected},
                mode);
}

std::optional<std::string> levelSelected(int mode, int levelIndex) {
    return withLevel({Road_Contruction_Level_Selected_, Tunnel_Contruction_Level_Selected_,
                      House_Contruction_Level_Selected_},
                     mode, levelIndex);
}

std::optional<std::string> levelStarted(int mode, int levelIndex) {
    return withLevel({Road_Construction_Level_Started_, Tunnel_Construction_Level_Started_,
                      House_Construction_Level_Started_},
                     mode, levelIndex);
}

std::optional<std::string> levelCompleted(int mode, int levelIndex) {
    return withLevel({Road_Construction_Level_Completed_, Tunnel_Construction_Level_Completed_,
                      House_Construction_Level_Completed_},
                     mode, levelIndex);
}

}  // namespace sw::game::AnalyticsEvents
