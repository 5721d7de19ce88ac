// The renderer's colour combiner; the API combiners derive from it.
#pragma once

class ColorCombiner {
  public:
    virtual ~ColorCombiner() = default;
};
