// swap_interval.h - vertical sync for the current GLX context.
//
//     glutEnterGameMode();           // any GLX context made current
//     swapint_set(1);                // swaps wait for the vertical retrace
//
// Uses whichever GLX swap-control extension the driver offers, preferring
// EXT (per drawable), then MESA, then SGI.
#pragma once

// Returns false when no context is current or no extension is offered;
// the swap interval is then whatever the driver does by default.
bool swapint_set(int interval);
