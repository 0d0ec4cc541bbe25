#include "IndicatorReport.h"

IndicatorReport MakeIndicatorReport(unsigned char mode, int level2, int level3, int level4) {
    IndicatorReport report{};
    report[1] = mode;
    report[2] = static_cast<unsigned char>(level2 & 0xFF);
    report[3] = static_cast<unsigned char>(level3 & 0xFF);
    report[4] = static_cast<unsigned char>(level4 & 0xFF);
    return report;
}
