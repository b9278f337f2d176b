#include "filters/FilterFioroFactory.h"

std::shared_ptr<RastelOutput> FilterFioroMakeClassLook(int filterId, float width, float height,
                                                      const FilterFioroRecord& record) {
    (void)width;
    (void)height;
    (void)record;
    switch (filterId) {
        default:
            return nullptr;
    }
}
