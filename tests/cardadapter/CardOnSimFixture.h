#pragma once

// The card adapter on the real card library with the simulated card in the
// working directory, which is also the program directory, so the adapter and
// the card library read and write the same settings file.

#include "../cardlib/CardTestSupport.h"

#include "GlassParam.h"
#include "LayerData.h"
#include "MarkShapeContainer.h"
#include "MarkingMParam_TQ.h"
#include "ModalAnswers.h"
#include "ProgramDir.h"
#include "SystemParam.h"
#include "TQMarkCard.h"

#include <QTest>
#include <memory>

class CardOnSimFixture : public CardFixture
{
protected:
    static const int kWaitMs = 10000;

    void SetUp() override
    {
        CardFixture::SetUp();
        ProgramDir::setPath(Env().Dir().path());
        ASSERT_TRUE(Env().Dir().writeFile("ini/uisetting.ini", "[System]\nEndPointType=0\n[LOG]\nMarkData=1\n"));
        SystemParam::Init();
        LayerData::InitLayerData();
        MarkingMParam_TQ::Instance()->InitParaData();
        GlassParam::Instance()->SetQPulseWidthType(0);
        card = std::make_unique<TQMarkCard>();
    }

    void TearDown() override
    {
        card->CloseCard();
        card.reset();
        ProgramDir::setPath(QString());
        CardFixture::TearDown();
    }

    // Plays the run box: status, mark type and layers to the card, then the
    // document's own loop on this thread; the status is idle again afterwards.
    bool RunDocument(MarkShapeContainer& doc, LayerParamEx& layers, MarkType type = MarkType_Work)
    {
        card->SetMarkStaus(MarkStatus_Marking);
        card->SetMarkType(type);
        card->DownLayerPara(&layers, LayerParamEx::LayerCount);
        const bool result = doc.StartMark(false, false, &layers);
        card->SetMarkStaus(MarkStatus_Stop);
        return result;
    }

    // A layer table whose layers all mark with their own values.
    static LayerParamEx OwnLayers()
    {
        LayerParamEx table;
        for (LayerData& layer : table.m_LayerData)
            layer.UseDefault = false;
        return table;
    }

    ModalAnswers answers;
    std::unique_ptr<TQMarkCard> card;
};
