#include "engine/musicprocessor/MusicProcessorError.h"
