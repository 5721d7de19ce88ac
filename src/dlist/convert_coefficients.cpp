/*
 * Holds the one shared set of colour-convert coefficients, zero until written.
 */
#include "dlist/convert_coefficients.h"

ConvertCoefficients g_convertCoefficients;
