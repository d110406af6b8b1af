#include "musicprocessor/MusicProcessorError.h"
