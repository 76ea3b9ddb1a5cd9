// The language texts.
#pragma once

void lan_load_texts();
