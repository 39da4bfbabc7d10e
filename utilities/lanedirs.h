// LANEDIRS: makes the node directories 0 to N from the door configuration's slot 5, read
// by the door's own rules, so that it makes exactly the directories the door uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The most nodes LANEDIRS makes directories for (node numbers up to three digits).
constexpr int MaxNodes = 999;

// An answer to the number-of-nodes question: the number it is (blanks around it allowed, a
// sign and a fraction too), nullopt when it is not a number as a whole ("3abc", "abc").
std::optional<double> NODEANSWER(std::string_view answer);

// Slot 5 of the door configuration's lines; nullopt when there are fewer than five slots.
std::optional<std::string> NODEDIRSPEC(const std::vector<std::string>& lines);

// The node directories for nodes 0 up to n (n rounded down) from slot 5.
std::vector<std::string> NODEDIRS(std::string_view spec, double n);

// The whole program on its command tail.
void LANEDIRS(std::string_view tail);
