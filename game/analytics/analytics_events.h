// Every analytics event name the game logs, character for character (odd spellings included:
// they are what the dashboards already count). Events carry no parameters; the level number a
// level event carries is appended to its name as decimal text with nothing between.
//
// Callers build the mode and level names through the helpers below, which pick the name of the
// mode and append level index + 1 (the number players see). A mode outside 0..2 logs nothing, so
// the helpers answer empty for it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace sw::game::AnalyticsEvents {

inline constexpr std::string_view Road_Construction_Mode_Selected = "Road_Construction_Mode_Selected";
inline constexpr std::string_view Tunnel_Consturction_Mode_Selected = "Tunnel_Consturction_Mode_Selected";
inline constexpr std::string_view House_Consturction_Mode_Selected = "House_Consturction_Mode_Selected";

inline constexpr std::string_view Road_Contruction_Level_Selected_ = "Road_Contruction_Level_Selected_";
inline constexpr std::string_view Tunnel_Contruction_Level_Selected_ = "Tunnel_Contruction_Level_Selected_";
inline constexpr std::string_view House_Contruction_Level_Selected_ = "House_Contruction_Level_Selected_";

inline constexpr std::string_view Road_Construction_Level_Started_ = "Road_Construction_Level_Started_";
inline constexpr std::string_view Tunnel_Construction_Level_Started_ = "Tunnel_Construction_Level_Started_";
inline constexpr std::string_view House_Construction_Level_Started_ = "House_Construction_Level_Started_";

inline constexpr std::string_view Road_Construction_Level_Completed_ = "Road_Construction_Level_Completed_";
inline constexpr std::string_view Tunnel_Construction_Level_Completed_ = "Tunnel_Construction_Level_Completed_";
inline constexpr std::string_view House_Construction_Level_Completed_ = "House_Construction_Level_Completed_";

// The mode-selected name of mode 0, 1 or 2.
std::optional<std::string> modeSelected(int mode);
// "<mode>_Level_Selected_" + (levelIndex + 1), and likewise for started and completed.
std::optional<std::string> levelSelected(int mode, int levelIndex);
std::optional<std::string> levelStarted(int mode, int levelIndex);
std::optional<std::string> levelCompleted(int mode, int levelIndex);

}  // namespace sw::game::AnalyticsEvents
