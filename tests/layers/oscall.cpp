// A program's library that calls Linux itself: the environment and the monotonic clock.
#include <chrono>
#include <cstdlib>

bool LAYERREADSOS()
{
    return std::getenv("HOME") != nullptr &&
           std::chrono::steady_clock::now().time_since_epoch().count() > 0;
}
