// mosaq: the window manager on its simulated desktop.
#include <cstdio>

int main() {
    std::puts("Pellucor Mosaq: a menu-bar window manager, running on a simulated desktop.");
    return 0;
}
