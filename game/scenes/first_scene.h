// The first scene: the consent gate and the service objects that survive every scene load.
//
// Roots in declaration order: the sound board, the analytics logger, "TimeManagement", the UI
// canvas with "ConsentScript" (its child 0 "consentDailouge" holds the privacy and terms links and
// the two answers, bound to openPrivacyPolicy, openTermPolicy, Yes and No) and the event system.
// The ad facade and the low-memory handler join the services once they exist.
#pragma once

namespace sw {
class Engine;
}

namespace sw::game {
void buildFirstScene(Engine& engine);
}  // namespace sw::game
