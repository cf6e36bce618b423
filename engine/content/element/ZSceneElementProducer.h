#pragma once
// The pool a scene makes its elements from (VyScene::Pools::element): blocks of elements as every
// ZProducer hands them out, each element taking its draw record from the draw-record pool it was
// given (its content's, VySceneHost::drawCells), so that the records of a scene's elements lie
// together in the order the elements were made.
//
// Owned by its scene; observes the draw-record pool, which outlives it (null: every element keeps
// a record of its own). Threads: those of the scene's pools.

#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZProducer.h"

class VyDrawCellsPool;

class ZSceneElementProducer final : public ZProducer<ZSceneElement> {
public:
    explicit ZSceneElementProducer(VyDrawCellsPool *records) : m_records(records) {}

protected:
    ZProducerBuffer<ZSceneElement> *makeBuffer(void *at) override;

private:
    VyDrawCellsPool *m_records;
};
