-- The empty meeting database: every meeting file starts as a copy of it.
-- Declared VARCHAR sizes are the input limits of the editors; list texts
-- (parameters, results, layouts, seat map, rich text) are unlimited TEXT.
PRAGMA user_version = 1;

CREATE TABLE T_HY (
    hy_name          VARCHAR(100) DEFAULT '',
    hy_place         VARCHAR(100) DEFAULT '',
    hy_man           VARCHAR(255) DEFAULT '',
    hy_datebegin     VARCHAR(50)  DEFAULT '',
    hy_dateend       VARCHAR(50)  DEFAULT '',
    hy_memo          VARCHAR(1000) DEFAULT '',
    hy_manproper     INTEGER DEFAULT 0,
    hy_countpass     INTEGER DEFAULT 0,
    hy_ratetype      INTEGER DEFAULT 0,
    hy_passrate      REAL    DEFAULT 0,
    hy_passman       INTEGER DEFAULT 0,
    hy_resultshow    INTEGER DEFAULT 0,
    hy_icvote        INTEGER DEFAULT 0,
    hy_signvote      INTEGER DEFAULT 0,
    hy_keyshowresult INTEGER DEFAULT 0
);

CREATE TABLE T_RY (
    ry_id       INTEGER PRIMARY KEY AUTOINCREMENT,
    ry_no       VARCHAR(20)  DEFAULT '',
    ry_name     VARCHAR(50)  DEFAULT '',
    ry_sex      VARCHAR(10)  DEFAULT '',
    ry_group    VARCHAR(50)  DEFAULT '',
    ry_nation   VARCHAR(20)  DEFAULT '',
    ry_langue   VARCHAR(20)  DEFAULT '',
    ry_seat     INTEGER DEFAULT 0,
    ry_ic       INTEGER DEFAULT 0,
    ry_mike     INTEGER DEFAULT 0,
    ry_function VARCHAR(10)  DEFAULT '1,1',
    ry_photo    VARCHAR(255) DEFAULT '',
    ry_unit     VARCHAR(100) DEFAULT '',
    ry_position VARCHAR(50)  DEFAULT '',
    ry_address  VARCHAR(200) DEFAULT '',
    ry_zipcode  VARCHAR(20)  DEFAULT '',
    ry_tel      VARCHAR(50)  DEFAULT '',
    ry_email    VARCHAR(100) DEFAULT '',
    ry_fox      VARCHAR(50)  DEFAULT '',
    ry_resume   VARCHAR(1000) DEFAULT '',
    ry_dept     VARCHAR(100) DEFAULT '',
    ry_signTime VARCHAR(30)  DEFAULT ''
);

CREATE TABLE T_YA (
    ya_id          INTEGER PRIMARY KEY AUTOINCREMENT,
    ya_no          INTEGER DEFAULT 0,
    ya_name        VARCHAR(255) DEFAULT '',
    ya_memo        TEXT DEFAULT '',
    ya_style       INTEGER DEFAULT 0,
    ya_type2       INTEGER DEFAULT 0,
    ya_rule        INTEGER DEFAULT 0,
    ya_availkey    INTEGER DEFAULT 0,
    ya_nokey       INTEGER DEFAULT 0,
    ya_time        INTEGER DEFAULT 0,
    ya_par         TEXT DEFAULT '',
    ya_flash       TEXT DEFAULT '',
    ya_result      TEXT DEFAULT '',
    ya_state       INTEGER DEFAULT 0,
    ya_date        VARCHAR(30) DEFAULT '',
    ya_layoutpar   TEXT DEFAULT '',
    ya_showpar     TEXT DEFAULT '',
    ya_layoutstyle VARCHAR(20) DEFAULT '0'
);

CREATE TABLE T_AJ (
    ya_id   INTEGER DEFAULT 0,
    ry_id   INTEGER DEFAULT 0,
    aj_key  TEXT DEFAULT '',
    aj_time VARCHAR(30) DEFAULT ''
);
CREATE INDEX T_AJ_ya_id ON T_AJ(ya_id);

CREATE TABLE T_TY (
    ty_id     INTEGER PRIMARY KEY AUTOINCREMENT,
    ty_no     INTEGER DEFAULT 0,
    ty_name   VARCHAR(100) DEFAULT '',
    ty_Type   INTEGER DEFAULT 0,
    ty_play   INTEGER DEFAULT 0,
    ty_path   TEXT DEFAULT '',
    ty_bcolor INTEGER DEFAULT 0,
    ty_txt    TEXT DEFAULT '',
    ty_effect INTEGER DEFAULT 0
);

CREATE TABLE T_ZX (
    zx_par TEXT DEFAULT ''
);

-- New meetings start with a quorum warning below half of the expected attendance.
INSERT INTO T_HY(hy_countpass, hy_ratetype, hy_passrate) VALUES(0, 0, 50);
