#pragma once
// Every priority granted, nothing asked of the system: tests of the ports
// dialog do not depend on the rights of whoever runs them.

#include "keyer/priority.h"

class GrantAll final : public keyer::KeyerScheduler {
protected:
    bool setOwnPolicy(int, int, int *) override { return true; }
    bool setOwnNice(int, int *) override { return true; }
};
