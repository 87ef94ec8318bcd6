// A message for a user (a pending reason, for example): message id, typed
// arguments in the order its text expects them, and the entities it names.
//
// Filled in this order: construction or Clear, setMAClientId where a media
// agent is named, SetMessageID with the clear flag set, then the arguments.
#pragma once

#include "event/ArgumentInfo.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

struct EvMessageEntities {
    int m_entity1;
    int m_entity2;
    int m_entity3;
    int m_maClientId; // media agent client id

    EvMessageEntities() { Clear(); }
    void Clear()
    {
        m_entity1 = 0;
        m_entity2 = 0;
        m_entity3 = 0;
        m_maClientId = 0;
    }
};

class EvMessageContainer {
public:
    EvMessageContainer() { Clear(); }
    EvMessageContainer(const EvMessageContainer& other) = default;
    ~EvMessageContainer() = default;

    // Leaves exactly the source's id, second word, arguments and entities.
    // Assigning a container to itself changes nothing.
    EvMessageContainer& operator=(const EvMessageContainer& other)
    {
        if (this == &other)
            return *this;
        Clear();
        m_messageId = other.m_messageId;
        m_secondId = other.m_secondId;
        m_args = other.m_args;
        m_entities.m_entity1 = other.m_entities.m_entity1;
        m_entities.m_entity2 = other.m_entities.m_entity2;
        m_entities.m_entity3 = other.m_entities.m_entity3;
        m_entities.m_maClientId = other.m_entities.m_maClientId;
        return *this;
    }

    void Clear()
    {
        m_args.Clear();
        m_messageId = 0;
        m_secondId = 0;
        m_entities.Clear();
    }

    // Stores the message id; with clearArgs also drops the arguments (the
    // entities and the second word stay).
    void SetMessageID(int messageId, bool clearArgs)
    {
        m_messageId = messageId;
        if (clearArgs)
            m_args.Clear();
    }

    void setMAClientId(int clientId) { m_entities.m_maClientId = clientId; }

    EvMessageContainer& operator<<(const char* text)
    {
        m_args << text;
        return *this;
    }
    EvMessageContainer& operator<<(int value)
    {
        m_args << value;
        return *this;
    }

    int getMessageID() const { return m_messageId; }
    int getSecondId() const { return m_secondId; }
    const ArgumentInfo& getArguments() const { return m_args; }
    const EvMessageEntities& getEntities() const { return m_entities; }

private:
    ArgumentInfo m_args;
    int m_messageId;
    int m_secondId; // cleared and copied; set by no one here
    EvMessageEntities m_entities;
};

ZQMMDB_API_END
