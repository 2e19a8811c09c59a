// The driver's option table as the option parser's tests use it.
#ifndef DOCWEAVE_TESTS_DRIVER_OPTION_TABLE_H_
#define DOCWEAVE_TESTS_DRIVER_OPTION_TABLE_H_

#include "option-parser.h"

const OptionSpec kDriverTable[] = {
    {0, "-?", OPTARG_NONE},     {0, "-h", OPTARG_NONE},     {1, "-v", OPTARG_NONE},
    {2, "-f", OPTARG_SEPARATE}, {3, "-o", OPTARG_SEPARATE}, {4, "-C", OPTARG_NONE},
    {5, "-D", OPTARG_SEPARATE}, {6, "-R", OPTARG_SEPARATE}, {7, "-W", OPTARG_SEPARATE},
    {-1, nullptr, OPTARG_NONE},
};

#endif  // DOCWEAVE_TESTS_DRIVER_OPTION_TABLE_H_
