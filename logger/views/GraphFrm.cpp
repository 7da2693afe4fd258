#include "logger/views/GraphFrm.h"

#include "logger/core/DataDefine.h"

GraphFrm::~GraphFrm() {
    --GraphCount;
}
