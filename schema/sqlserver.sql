-- Main database. Types are written as tokens that ./generate turns into each engine's own.
-- Money is double precision on every engine, so a value comes back unchanged through a double.

-- Issued exam cards, the card accounts: one row per card number.
create table t_fkb (
  iid int identity(1,1) primary key,
  tjkh nvarchar(50) not null,
  kbh nvarchar(50),
  xm nvarchar(50),
  sfzh nvarchar(30),
  lxdh nvarchar(50),
  xb nvarchar(10),
  nl nvarchar(10),
  bkrq date,
  dwmc nvarchar(100),
  bzsm nvarchar(200),
  lb nvarchar(10),
  zczje float(53) not null default 0, -- recharge total "充值金额": each recharge adds to it
  zxhje float(53) not null default 0, -- charge total "消费金额": each card deduction adds to it
  ye float(53) not null default 0 -- balance "卡余额" = zczje - zxhje, recomputed after each change of a total
);
create unique index ux_t_fkb_tjkh on t_fkb (tjkh);
create index ix_t_fkb_kbh on t_fkb (kbh);

-- Card stock: the card numbers that may be issued, one row per number.
create table t_kwhb (
  iid int identity(1,1) primary key,
  tjkh nvarchar(50),
  kbh nvarchar(50)
);
create index ix_t_kwhb_tjkh on t_kwhb (tjkh);
create index ix_t_kwhb_kbh on t_kwhb (kbh);

-- Recharges, one row per recharge, never updated.
create table t_czb (
  iid int identity(1,1) primary key,
  tjkh nvarchar(50),
  kbh nvarchar(50),
  xm nvarchar(50),
  lxdh nvarchar(50),
  czrq date,
  kyye float(53), -- card balance before the recharge "卡中原金额", as the form showed it
  czje float(53), -- amount recharged "本次充值"
  kxye float(53), -- card balance after the recharge "卡中现余额", as the form showed it
  czy nvarchar(20),
  bzsm nvarchar(200)
);
create index ix_t_czb_czrq on t_czb (czrq);
create index ix_t_czb_tjkh on t_czb (tjkh);

-- Exam charge sheets: one header row per sheet number.
create table t_xhhzb (
  iid int identity(1,1) primary key,
  djh nvarchar(30) not null,
  drq date,
  tjkh nvarchar(50),
  kbh nvarchar(50),
  xm nvarchar(50),
  xb nvarchar(10),
  nl nvarchar(10),
  lxdh nvarchar(50),
  dwmc nvarchar(100),
  ysxm nvarchar(50),
  bzsm nvarchar(200),
  zje float(53), -- sheet total "体检合计金额"
  jyje float(53), -- card balance before the charge "消费前卡中余额"
  kzkkje float(53), -- amount taken from the card "卡中扣款金额"
  kxje float(53), -- card balance after the charge "卡中现余额"
  xjje float(53), -- cash tendered "现金金额"
  zlje float(53), -- change given back "找零金额"
  czy nvarchar(20)
);
create unique index ux_t_xhhzb_djh on t_xhhzb (djh);
create index ix_t_xhhzb_drq on t_xhhzb (drq);
create index ix_t_xhhzb_tjkh on t_xhhzb (tjkh);

-- Lines of the exam charge sheets (the local file has scratch lines under the same name).
create table t_xhmxb (
  iid int identity(1,1) primary key,
  djh nvarchar(30),
  drq date,
  tjkh nvarchar(50),
  kbh nvarchar(50),
  xm nvarchar(50),
  lxdh nvarchar(50),
  xb nvarchar(10),
  nl nvarchar(10),
  dwmc nvarchar(100),
  ysxm nvarchar(50),
  xmmc nvarchar(100),
  sl float(53),
  dj float(53), -- unit price "单价"
  je float(53), -- line amount "金额" = sl x dj
  czy nvarchar(20),
  zdjh nvarchar(40)
);
create index ix_t_xhmxb_djh on t_xhmxb (djh);
create index ix_t_xhmxb_drq on t_xhmxb (drq);

-- Price list: exam items, and packages listed as items, one row per name.
create table t_jcxmb (
  iid int identity(1,1) primary key,
  tjmc nvarchar(100),
  pyzjh nvarchar(100),
  je float(53), -- price "单价"
  lb nvarchar(10),
  bzsm nvarchar(200),
  sfxz bit
);
create index ix_t_jcxmb_tjmc on t_jcxmb (tjmc);
create index ix_t_jcxmb_pyzjh on t_jcxmb (pyzjh);

-- Packages: one row per package name.
create table t_tchzb (
  iid int identity(1,1) primary key,
  tcmc nvarchar(100),
  tcje float(53), -- package price "价格"
  bzsm nvarchar(200)
);
create index ix_t_tchzb_tcmc on t_tchzb (tcmc);

-- Package contents: the items of each package.
create table t_tcmxb (
  iid int identity(1,1) primary key,
  tcmc nvarchar(100),
  xmmc nvarchar(100),
  dj float(53) -- item price "单价" when the package was saved
);
create index ix_t_tcmxb_tcmc on t_tcmxb (tcmc);

-- Doctors.
create table jf_ygb (
  iid int identity(1,1) primary key,
  ygxm nvarchar(50),
  pyzjh nvarchar(50),
  lxdh nvarchar(50),
  bzsm nvarchar(200)
);
create index ix_jf_ygb_ygxm on jf_ygb (ygxm);

-- Operators: the code dm is the login name and the key.
-- pd holds a password hash (libsodium's crypto_pwhash_str is at most 128 bytes).
create table userk (
  dm nvarchar(7) not null primary key,
  loginuser nvarchar(10),
  pd nvarchar(128),
  grant1 nvarchar(50),
  userid nvarchar(3),
  yfjejx decimal(19,4) -- not used by the program
);

-- Operator rights: one row per operator code and granted menu entry.
create table yhqxb (
  iid int identity(1,1) primary key,
  loginuser nvarchar(20),
  funcename nvarchar(50),
  funccname nvarchar(50)
);
create index ix_yhqxb_loginuser on yhqxb (loginuser);

-- Catalogue of the top menus that rights can grant.
create table fcd (
  iid int identity(1,1) primary key,
  ownerename nvarchar(20),
  ownercname nvarchar(50)
);

-- Catalogue of the menu items that rights can grant.
create table scd (
  iid int identity(1,1) primary key,
  ownerename nvarchar(20),
  funcename nvarchar(50),
  funccname nvarchar(50)
);
create index ix_scd_ownerename on scd (ownerename);

-- Student fee documents: one header row per document number.
create table s_sfhzb (
  iid int identity(1,1) primary key,
  djh nvarchar(30),
  drq date,
  xqmc nvarchar(50),
  xxmc nvarchar(100),
  njmc nvarchar(50),
  bjmc nvarchar(50),
  xsbh nvarchar(50),
  xsxm nvarchar(50),
  lxdh nvarchar(50),
  zdj float(53), -- document total "总金额"
  zyhje float(53), -- discount "优惠金额(减免)"
  zyhhje float(53), -- total after discount "优惠后金额"
  zysfje float(53), -- paid "已收费金额"
  zwsfje float(53), -- unpaid "未收费金额"
  skr nvarchar(20),
  kpr nvarchar(20),
  bzsm nvarchar(200),
  sfrq date,
  sfxz bit,
  djlx nvarchar(20),
  zdjh nvarchar(40)
);
create index ix_s_sfhzb_djh on s_sfhzb (djh);
create index ix_s_sfhzb_drq on s_sfhzb (drq);

-- Lines of the student fee documents.
create table s_sfmxb (
  iid int identity(1,1) primary key,
  djh nvarchar(30),
  drq date,
  xqmc nvarchar(50),
  xxmc nvarchar(100),
  njmc nvarchar(50),
  bjmc nvarchar(50),
  xsbh nvarchar(50),
  xsxm nvarchar(50),
  lxdh nvarchar(50),
  xmmc nvarchar(100),
  dj float(53), -- standard price "标准价"
  yhje float(53), -- discount "优惠金额(减免)"
  yhhje float(53), -- amount after discount "优惠后金额"
  ysfje float(53), -- paid "已收费金额"
  wsfje float(53), -- unpaid "未收费金额"
  skr nvarchar(20),
  kpr nvarchar(20),
  bzsm nvarchar(200),
  sfrq date,
  sfxz bit,
  zdjh nvarchar(40)
);
create index ix_s_sfmxb_djh on s_sfmxb (djh);

-- Lookup lists of the fee documents (schools, grades, classes, terms): bz names the list.
create table s_fzb (
  iid int identity(1,1) primary key,
  bz nvarchar(20),
  nr nvarchar(100)
);
create index ix_s_fzb_bz on s_fzb (bz);

-- Fee items of each class.
create table s_bjsfxmb (
  iid int identity(1,1) primary key,
  xxmc nvarchar(100),
  njmc nvarchar(50),
  bjmc nvarchar(50),
  xmmc nvarchar(100),
  dj float(53) -- standard price of the fee item
);
create index ix_s_bjsfxmb_class on s_bjsfxmb (xxmc, njmc, bjmc);

-- Arrears repayments: one row per repayment number.
create table x_hkb (
  iid int identity(1,1) primary key,
  zddh nvarchar(30) not null,
  sgdh nvarchar(30),
  qkdh nvarchar(30),
  zy nvarchar(255),
  hkje float(53), -- amount repaid "还款金额"
  djrq date,
  czy nvarchar(20),
  lxdh nvarchar(50),
  xsxm nvarchar(50),
  xsbh nvarchar(50),
  bz nvarchar(2000),
  skr nvarchar(20)
);
create unique index ux_x_hkb_zddh on x_hkb (zddh);
create index ix_x_hkb_qkdh on x_hkb (qkdh);

-- Every repayment number ever given, kept after a reversal so that no number is given twice.
create table x_hkdh (
  iid int identity(1,1) primary key,
  zddh nvarchar(30) not null
);
create unique index ux_x_hkdh_zddh on x_hkdh (zddh);

-- What each stored repayment paid on each line, so that its reversal gives back exactly that.
create table x_hkmx (
  iid int identity(1,1) primary key,
  zddh nvarchar(30) not null,
  mxid integer not null,
  je float(53) -- amount this repayment paid on the fee line mxid
);
create index ix_x_hkmx_zddh on x_hkmx (zddh);

-- Remembered summary phrases of the repayments.
create table x_zyb (
  iid int identity(1,1) primary key,
  zymc nvarchar(255)
);
create index ix_x_zyb_zymc on x_zyb (zymc);

-- Tables that only the system initialisation empties: nothing else reads or writes them.

-- Names with remarks.
create table t_gsb (
  iid int identity(1,1) primary key,
  mc nvarchar(100),
  bzsm nvarchar(200)
);

-- Names with remarks.
create table t_jgsb (
  iid int identity(1,1) primary key,
  mc nvarchar(100),
  bzsm nvarchar(200)
);

-- Items with amounts, by document number.
create table jf_xhgmb (
  iid int identity(1,1) primary key,
  djh nvarchar(30),
  xmmc nvarchar(100),
  je float(53) -- amount of the item
);

-- Refunds by document number.
create table x_tkb (
  iid int identity(1,1) primary key,
  djh nvarchar(30),
  tkje float(53), -- refund amount
  tkrq date
);

-- Students with their school, grade and class.
create table s_xsb (
  iid int identity(1,1) primary key,
  xsbh nvarchar(50),
  xsxm nvarchar(50),
  xxmc nvarchar(100),
  njmc nvarchar(50),
  bjmc nvarchar(50),
  lxdh nvarchar(50)
);

-- The number of the last upgrade step (schema/upgrade/<engine>/NNN-*.sql) this database has
-- had. A database made from this file is current: when a step is added, this file gets its
-- change too and the number here goes up with it.
create table schema_version (
  version integer not null
);
insert into schema_version (version) values (5);
