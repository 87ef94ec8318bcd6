/// @file
/// A message for a user (a pending reason, for example): message id, typed
/// arguments in the order its text expects them, and the entities it names.
///
/// Filled in this order: construction or Clear, setMAClientId where a media
/// agent is named, SetMessageID with the clear flag set, then the arguments.
#pragma once

#include "event/ArgumentInfo.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// The entities a message names.
struct EvMessageEntities {
    int m_entity1;    ///< First entity id the message names (0: none; the library sets none).
    int m_entity2;    ///< Second entity id (0: none; the library sets none).
    int m_entity3;    ///< Third entity id (0: none; the library sets none).
    int m_maClientId; ///< Media agent client id (0: none).

    /// Every id 0.
    EvMessageEntities() { Clear(); }
    /// Sets every id to 0.
    void Clear()
    {
        m_entity1 = 0;
        m_entity2 = 0;
        m_entity3 = 0;
        m_maClientId = 0;
    }
};

/// A message for a user (see the file's description).
class EvMessageContainer {
public:
    /// An empty message: id 0, no argument, no entity.
    EvMessageContainer() { Clear(); }
    /// A copy of the id, second word, arguments and entities.
    EvMessageContainer(const EvMessageContainer& other) = default;
    ~EvMessageContainer() = default;

    /// Leaves exactly the source's id, second word, arguments and entities.
    /// Assigning a container to itself changes nothing.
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

    /// Id and second word 0, no argument, every entity 0.
    void Clear()
    {
        m_args.Clear();
        m_messageId = 0;
        m_secondId = 0;
        m_entities.Clear();
    }

    /// Stores the message id; with clearArgs also drops the arguments (the
    /// entities and the second word stay).
    void SetMessageID(int messageId, bool clearArgs)
    {
        m_messageId = messageId;
        if (clearArgs)
            m_args.Clear();
    }

    /// The media agent the message names (client id).
    void setMAClientId(int clientId) { m_entities.m_maClientId = clientId; }

    /// Appends a text argument (type 11; null as the empty text).
    EvMessageContainer& operator<<(const char* text)
    {
        m_args << text;
        return *this;
    }
    /// Appends a 32-bit integer argument as it lies in memory (type 5).
    EvMessageContainer& operator<<(int value)
    {
        m_args << value;
        return *this;
    }

    /// The message id.
    int getMessageID() const { return m_messageId; }
    /// The second word: 0 (nothing in the library sets it).
    int getSecondId() const { return m_secondId; }
    /// The arguments, in the order the text expects them.
    const ArgumentInfo& getArguments() const { return m_args; }
    /// The entities the message names.
    const EvMessageEntities& getEntities() const { return m_entities; }

private:
    ArgumentInfo m_args;
    int m_messageId;
    int m_secondId; ///< cleared and copied; set by no one here
    EvMessageEntities m_entities;
};

ZQMMDB_API_END
