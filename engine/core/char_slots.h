// The extended character part slots.
#pragma once

void FreeCharPartBuffers();
