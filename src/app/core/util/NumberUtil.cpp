#include "core/util/NumberUtil.h"

#include <QRandomGenerator>

#include <cmath>

double NumberUtil::randomNumber(double min, double max)
{
    return randomNumberAt(QRandomGenerator::global()->generateDouble(), min, max);
}

double NumberUtil::randomNumberAt(double r, double min, double max)
{
    return min + std::floor(r * (max - min) + 0.5);
}
