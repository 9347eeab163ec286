#pragma once

class NumberUtil
{
public:
    // min + round(r * (max - min)) for r uniform in [0, 1); halves round up, so both ends can come.
    static double randomNumber(double min = 0, double max = 0);
    // The same with a given r (tests, and callers with their own random source).
    static double randomNumberAt(double r, double min, double max);
};
