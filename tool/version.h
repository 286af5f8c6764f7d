// The version text of karvo, which its banner shows and its host main
// answers to --version.
#pragma once

inline constexpr char KARVO_VERSION[] = "V1.00F (09/06/92)";
