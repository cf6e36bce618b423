#include "engine/content/element/ZSceneElementProducer.h"

#include <cstring>

ZProducerBuffer<ZSceneElement> *ZSceneElementProducer::makeBuffer(void *at) {
    // Zeroed first, as the blocks of every other pool are.
    std::memset(at, 0, sizeof(ZProducerBuffer<ZSceneElement>));
    return new (at) ZProducerBuffer<ZSceneElement>(m_records);
}
