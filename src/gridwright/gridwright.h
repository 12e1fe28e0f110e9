// The array generator: turns an array configuration into an MMBasic CSub.
#pragma once
