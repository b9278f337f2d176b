// bare-window: an SDL window of the phone's size that only waits for events, the reference for
// the idle app's CPU use (bench/RoadBench.cpp). Ends on SIGTERM or when the window closes.
#include <SDL.h>

#include <csignal>

namespace {
volatile std::sig_atomic_t gStop = 0;
void stop(int) { gStop = 1; }
}  // namespace

int main() {
    std::signal(SIGTERM, stop);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("bare-window", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 568, 0);
    if (!window) return 1;
    SDL_Event event;
    while (!gStop) {
        if (SDL_WaitEventTimeout(&event, 500) && event.type == SDL_QUIT) break;
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
